// The slot faces at 150 % display scale (144 DPI), where the system's icon
// size is 48, are the same faces as at 96 DPI: every icon 32 x 32 at (4,4).
// Wine takes the DPI and the icon size from the user's registry when a
// program starts, as Windows does at log-on.
#include <cstdio>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kMetricsKey[] = "Control Panel\\Desktop\\WindowMetrics";

// One registry value of the current user, set for a test and put back.
class UserValue {
public:
    UserValue(const char* key, const char* name) : key_(key), name_(name)
    {
        HKEY handle;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_, 0, KEY_QUERY_VALUE, &handle) == ERROR_SUCCESS) {
            DWORD size = sizeof old_;
            had_ = RegQueryValueExA(handle, name_, nullptr, &type_, old_, &size) == ERROR_SUCCESS;
            size_ = size;
            RegCloseKey(handle);
        }
    }
    ~UserValue()
    {
        HKEY handle;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
            ERROR_SUCCESS)
            return;
        if (had_)
            RegSetValueExA(handle, name_, 0, type_, old_, size_);
        else
            RegDeleteValueA(handle, name_);
        RegCloseKey(handle);
    }
    UserValue(const UserValue&) = delete;
    UserValue& operator=(const UserValue&) = delete;
    void setNumber(DWORD value) { set(REG_DWORD, &value, sizeof value); }
    void setText(const std::string& text) { set(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)); }

private:
    void set(DWORD type, const void* data, DWORD size)
    {
        HKEY handle;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(handle, name_, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    const char* key_;
    const char* name_;
    bool had_ = false;
    DWORD type_ = 0;
    BYTE old_[64];
    DWORD size_ = 0;
};

// The display scale as the user sets it: the DPI and the shell's icon size.
class DisplayScale {
public:
    DisplayScale() : dpi_(kDesktopKey, "LogPixels"), iconSize_(kMetricsKey, "Shell Icon Size") {}
    void set(DWORD dpi)
    {
        dpi_.setNumber(dpi);
        iconSize_.setText(std::to_string(32 * dpi / 96));
    }

private:
    UserValue dpi_;
    UserValue iconSize_;
};

typedef std::vector<std::pair<std::string, std::string>> Entries;

// Whether a tool tip of this process shows.
bool visibleToolTip(DWORD pid)
{
    for (HWND window = FindWindowExA(nullptr, nullptr, "tooltips_class32", nullptr); window;
         window = FindWindowExA(nullptr, window, "tooltips_class32", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == pid && IsWindowVisible(window)) return true;
    }
    return false;
}

// What each slot shows, read from the screen with the bar slid in and the
// pointer away from it; also the height of the transparency window, whose
// caption grows with the DPI the program runs at.
std::vector<std::vector<COLORREF>> facesOnScreen(const Entries& entries, LONG* dialogHeight)
{
    std::vector<std::vector<COLORREF>> faces;
    endStrayPrograms();
    // No slot comes under the pointer, so no tool tip lies over a face.
    xdotool("mousemove 1000 700");
    Program program;
    HWND bar = program.waitForBar();
    EXPECT_NE(bar, nullptr);
    if (!bar) return faces;
    EXPECT_TRUE(slideIn(bar));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(bar, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    EXPECT_TRUE(waitUntil([&] { return !visibleToolTip(program.pid()); }, 5000)) << "a tool tip stays over the bar";
    // The bar's last slide step may still be painting: the faces are read
    // until two readings 100 ms apart agree.
    auto read = [&] {
        std::vector<std::vector<COLORREF>> now;
        for (const auto& entry : entries) now.push_back(slotPicture(bar, std::stoi(entry.first)));
        return now;
    };
    faces = read();
    EXPECT_TRUE(waitUntil([&] {
        Sleep(100);
        auto again = read();
        bool same = again == faces;
        faces = again;
        return same;
    }, 5000)) << "the faces do not come to rest";
    PostMessageA(bar, WM_COMMAND, 1, 0);
    HWND dialog = program.waitForWindow("OrniloDialog", "Transparenz", 5000);
    EXPECT_NE(dialog, nullptr) << "no transparency window";
    *dialogHeight = dialog ? windowRect(dialog).bottom - windowRect(dialog).top : 0;
    // Ended in order, so that no window of it is left on the screen of the
    // next start while the system takes it down.
    PostMessageA(bar, WM_COMMAND, 0, 0);
    expectEndsWithZero(program);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(bar) && (!dialog || !IsWindow(dialog)); }, 5000));
    return faces;
}

// How many pixels of two faces differ.
int differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    if (a.size() != b.size()) return static_cast<int>(a.size() + b.size());
    int count = 0;
    for (size_t k = 0; k < a.size(); ++k) count += a[k] != b[k];
    return count;
}

class FacesAtScale : public OrniloTest {};

TEST_F(FacesAtScale, At144DpiEveryKindOfFaceIsTheFaceAt96Dpi)
{
    ASSERT_ON_SCREEN(1024, 768);
    TempFolder files("Ornilo Skala");
    const std::string folder = files.path() + "Ordner";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string document = files.path() + "Brief.txt";
    ASSERT_TRUE(writeWholeFile(document, "Text"));
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    const Entries entries = {
        {"0", std::string(windows) + "\\notepad.exe"},  // a program with icons of 32 and 48 pixels
        {"1", folder},
        {"2", document},
        {"3", "Arbeitsplatz"},
        {"4", "Papierkorb"},
        {"5", "Drucker"},
        {"6", "Eigene Dateien"},
        {"7", "Neustart"},
    };
    writeSettingsLines(settingsWith({{"textur", "3"}}));
    writeEntries(entries);

    DisplayScale scale;
    scale.set(96);
    LONG normalHeight = 0, scaledHeight = 0;
    const auto normal = facesOnScreen(entries, &normalHeight);
    ASSERT_EQ(normal.size(), entries.size());
    scale.set(144);
    const auto scaled = facesOnScreen(entries, &scaledHeight);
    ASSERT_EQ(scaled.size(), entries.size());
    std::printf("[ figures  ] transparency window %ld px high at 96 DPI, %ld at 144\n", normalHeight, scaledHeight);
    ASSERT_GT(scaledHeight, normalHeight) << "Wine did not take the display scale";
    for (size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(entries[k].second);
        EXPECT_EQ(differing(scaled[k], normal[k]), 0) << "pixels differ from the face at 96 DPI";
    }
    // The program's face is its own icon, not the texture alone.
    EXPECT_GT(differing(normal[0], normal[7]), 100);
}

}  // namespace
