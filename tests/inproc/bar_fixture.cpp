/*
 * Opens the program's real bar window on an emptied profile before each test and reads back what
 * it shows: positions, button bitmaps, tool tips and the stored entries. SetUp starts the platform
 * once per process, resets the global records, reads settings and entries, then opens and builds
 * the bar; TearDown waits until it is parked and closes it. Faces taken from buttons and faces
 * drawn here both go through bitmapPixels, so they have one layout and can be compared with ==.
 * pumpUntil keeps the bar's thread handling messages while a test waits.
 */
#include "tests/inproc/bar_fixture.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "bar/bar_window.h"
#include "bar/slide.h"
#include "bar/slot_faces.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/internal.h"
#include "platform/platform.h"

std::string BarFixture::profile;

static const char* const kProfileFiles[] = {"ornisettings.ini", "ornisettings2.ini", "icons.orni", "icons2.orni"};

// The flag lives as long as the process, so later tests reuse the platform and images that the
// first one set up.
static void startPlatformOnce()
{
    static bool started = false;
    if (started) {
        return;
    }
    initPlatform();
    loadImages();
    started = true;
}

void BarFixture::SetUp()
{
    startPlatformOnce();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name is appended directly. The process
    // id keeps two test runs at the same time out of each other's files.
    profile = std::string(temp) + "ornilo-inproc-" + std::to_string(GetCurrentProcessId()) + "\\";
    // From the second test on the folder already exists and this call just fails, which is why the
    // files are deleted one by one below.
    CreateDirectoryA(profile.c_str(), nullptr);
    for (const char* name : kProfileFiles) {
        DeleteFileA((profile + name).c_str());
    }
    setProfileDirectory(profile);

    // These records are globals and outlive a test, so they are put back before the files are read
    // and the bar is built from them.
    appState.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    appState.barY = 0;
    appState.barShown = false;
    appState.positionChanged = false;
    appState.slotCount = 0;
    appState.hoveredSlot = 0;
    settings = Settings{};
    labelTable = LabelTable{};
    loadSettings(settings);
    readEntries(entryTable);
    // A fatal failure leaves SetUp at once, so reloadBar does not run without a window; the test
    // body is then skipped, but TearDown still runs.
    ASSERT_TRUE(openBarWindow());
    reloadBar();
}

void BarFixture::TearDown()
{
    // The arrow is clicked only while the bar is out. The wait then lets it reach the parked
    // place, with just the arrow's width on the screen, before it is closed.
    if (appState.barShown) {
        onArrowClicked();
    }
    EXPECT_TRUE(pumpUntil([] { return barX() == screenWidth() - kArrowWidth; }));
    closeWindow(kBarWindow);
}

void BarFixture::applySetting(const char* key, int value)
{
    saveSetting(key, value);
    reloadBar();
}

void BarFixture::applySetting(const char* key, const std::string& value)
{
    saveSetting(key, value);
    reloadBar();
}

// Updates the file and entryTable but not the buttons; a test that looks at the bar must call
// reloadBar afterwards.
void BarFixture::storeEntry(int slot, const std::string& target)
{
    appendEntry(slot, target);
    readEntries(entryTable);
}

// Empties the message queue before each look at done(), so a condition that is true from the start
// still handles what was waiting, once. One that is never true pumps for the whole time-out.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done()) {
            return true;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        // Wakes for new input or after 5 ms, so a condition that changes without a message is
        // noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

static RECT barRect()
{
    RECT rect = {};
    GetWindowRect(windowHandle(kBarWindow), &rect);
    return rect;
}

int barX()
{
    return barRect().left;
}

int barY()
{
    return barRect().top;
}

int screenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int screenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}

// A COLORREF has red in its low byte, so the outer bytes change places: 0x112233 becomes 0x332211.
unsigned rgbOf(unsigned colorref)
{
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// Returns an empty vector for a null bitmap or an incomplete read, which can never equal a full
// face. The bitmap must not be selected into a device context during the call.
Pixels bitmapPixels(HBITMAP bitmap, int width, int height)
{
    Pixels pixels(static_cast<size_t>(width * height), 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    int rows = bitmap ? GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) : 0;
    ReleaseDC(nullptr, screen);
    if (rows != height) {
        return Pixels();
    }
    for (unsigned& pixel : pixels) {
        pixel &= 0xFFFFFF;  // BGRX in memory reads as 0x00RRGGBB
    }
    return pixels;
}

HBITMAP slotBitmap(int slot)
{
    return reinterpret_cast<HBITMAP>(
        SendMessageA(gadgetHandle(kFirstSlotGadget + slot), BM_GETIMAGE, IMAGE_BITMAP, 0));
}

Pixels slotPixels(int slot)
{
    return bitmapPixels(slotBitmap(slot), kSlotSize, kSlotSize);
}

HBITMAP arrowBitmap()
{
    return reinterpret_cast<HBITMAP>(SendMessageA(gadgetHandle(kArrowGadget), BM_GETIMAGE, IMAGE_BITMAP, 0));
}

HBITMAP imageBitmap(int image)
{
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    imageHandles(image, bitmap, icon);
    return bitmap;
}

// A tool is found by the bar's handle together with the button's handle as its id. The first
// message tells whether the button has a tool at all, so a missing tip differs from an empty one.
std::string slotToolTip(int slot)
{
    HWND tips = windowTable[kBarWindow].toolTips;
    HWND button = gadgetHandle(kFirstSlotGadget + slot);
    if (!tips || !button) {
        return "<no tool tip>";
    }
    char text[1024] = "";
    TOOLINFOA info = {};
    info.cbSize = sizeof(info);
    info.hwnd = windowHandle(kBarWindow);
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.lpszText = text;
    if (!SendMessageA(tips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) {
        return "<no tool tip>";
    }
    info.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    return text;
}

VersionClassForTest::VersionClassForTest(int versionClass)
{
    overrideOsVersion(versionClass);
}

// Sets 0 and not the value in force before, so the end of an inner scope also ends the override of
// an outer one.
VersionClassForTest::~VersionClassForTest()
{
    overrideOsVersion(0);
}

HICON shellIcon(int index)
{
    return ExtractIconA(GetModuleHandleA(nullptr), "shell32.dll", index);
}

HICON ownIcon(int image)
{
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    imageHandles(image, bitmap, icon);
    return icon;
}

Pixels systemFace(HICON icon)
{
    return icon ? expectedFace(plainBackground(), icon, 4, 4) : plainBackground();
}

// Reads the list into a table of its own rather than looking at entryTable, so the result is what
// was stored, not what the program holds in memory.
std::vector<std::string> storedEntryLines()
{
    std::vector<std::string> lines;
    EntryTable table;
    readEntries(table);
    for (int i = 0; i < table.count; ++i) {
        lines.push_back(table.slotText[i]);
        lines.push_back(table.target[i]);
    }
    return lines;
}

// Draws on a top-down 32-bit section, whose memory has the same pixel order as Pixels, so the
// background is copied index by index. It must not hold more than kSlotSize * kSlotSize pixels.
Pixels expectedFace(const Pixels& background, HICON icon, int x, int y)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSlotSize;
    info.bmiHeader.biHeight = -kSlotSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    unsigned* pixels = static_cast<unsigned*>(bits);
    for (size_t n = 0; n < background.size(); ++n) {
        pixels[n] = background[n];
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, unscaled.
    DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // The canvas has to leave the device context before bitmapPixels can read it.
    SelectObject(dc, old);
    DeleteDC(dc);
    Pixels result = bitmapPixels(canvas, kSlotSize, kSlotSize);
    DeleteObject(canvas);
    return result;
}

Pixels plainBackground()
{
    return Pixels(kSlotSize * kSlotSize, rgbOf(kPlainSlotColor));
}

std::string ownExecutable()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}
