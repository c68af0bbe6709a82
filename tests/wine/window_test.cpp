// The bar window of the real program as the user meets it: beside a real
// taskbar, its colour and styles, a right click that opens the menu, and a
// settings file that another program holds locked.
#include <memory>
#include <string>

#include "store/file_io.h"
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

// A top-level window of this process, with its own thread answering
// messages: a stand-in for the shell's taskbar ("Shell_TrayWnd", no title).
class TopLevelWindow {
public:
    TopLevelWindow(const char* className, RECT place)
        : thread_([className, place] {
              WNDCLASSA windowClass = {};
              windowClass.lpfnWndProc = DefWindowProcA;
              windowClass.hInstance = GetModuleHandleA(nullptr);
              windowClass.lpszClassName = className;
              RegisterClassA(&windowClass);
              return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, className, "", WS_POPUP | WS_VISIBLE,
                                     place.left, place.top, place.right - place.left, place.bottom - place.top,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
          })
    {
    }
    HWND window() const { return thread_.window(); }

private:
    ThreadWindow thread_;
};

class Taskbar : public OrniloTest {};

// The bottom position stands 46 pixels above the top of a taskbar along the
// bottom edge; a taskbar at any other edge leaves the bottom of the screen free.
TEST_F(Taskbar, BottomPositionStandsAboveATaskbarAtTheBottomEdgeOnly)
{
    ASSERT_ON_SCREEN(1024, 768);
    const struct {
        const char* edge;
        RECT place;
        int y;
    } cases[] = {
        {"bottom, 30 high", {0, 738, 1024, 768}, 738 - 46},
        {"bottom, 52 high", {0, 716, 1024, 768}, 716 - 46},
        {"top", {0, 0, 1024, 30}, 768 - 46},
        {"left", {0, 0, 60, 768}, 768 - 46},
        {"right", {964, 0, 1024, 768}, 768 - 46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("taskbar at the ") + c.edge);
        TopLevelWindow taskbar("Shell_TrayWnd", c.place);
        ASSERT_NE(taskbar.window(), nullptr);
        ASSERT_EQ(FindWindowA("Shell_TrayWnd", ""), taskbar.window()) << "the program would find another taskbar";
        endStrayPrograms();
        writeSettingsLines(settingsWith({{"position", "1"}}));
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(windowRect(bar).top, c.y);
        EXPECT_EQ(windowRect(bar).left, 1024 - 20);
    }
}

TEST_F(Taskbar, BottomCommandMovesTheBarAboveIt)
{
    ASSERT_ON_SCREEN(1024, 768);
    TopLevelWindow taskbar("Shell_TrayWnd", RECT{0, 740, 1024, 768});
    ASSERT_EQ(FindWindowA("Shell_TrayWnd", ""), taskbar.window());
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(windowRect(bar).top, 0);
    ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, 19, 0));
    EXPECT_TRUE(waitUntil([&] { return windowRect(bar).top == 740 - 46; }, 5000)) << "y is " << windowRect(bar).top;
    ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, 18, 0));
    EXPECT_TRUE(waitUntil([&] { return windowRect(bar).top == 0; }, 5000)) << "y is " << windowRect(bar).top;
}

// A taskbar made taller while the bar runs: Windows says so with a change of
// the work area (WM_SETTINGCHANGE for SPI_SETWORKAREA), and the bar at the
// bottom moves to stand above it again; another setting's change leaves the
// bar alone.
TEST_F(Taskbar, ATallerTaskbarMovesTheBarWhenTheWorkAreaChanges)
{
    ASSERT_ON_SCREEN(1024, 768);
    TopLevelWindow taskbar("Shell_TrayWnd", RECT{0, 738, 1024, 768});
    ASSERT_EQ(FindWindowA("Shell_TrayWnd", ""), taskbar.window());
    writeSettingsLines(settingsWith({{"position", "1"}}));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(windowRect(bar).top, 738 - 46);
    ASSERT_TRUE(SetWindowPos(taskbar.window(), nullptr, 0, 716, 1024, 52, SWP_NOZORDER | SWP_NOACTIVATE));
    HWND slot0 = GetDlgItem(bar, 100);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(bar, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0, SMTO_NORMAL, 5000, &answer));
    // Whatever that change started has been handled after two round trips.
    ASSERT_TRUE(settle(bar));
    EXPECT_TRUE(IsWindow(slot0)) << "another setting's change rebuilt the bar";
    EXPECT_EQ(windowRect(bar).top, 738 - 46);
    ASSERT_TRUE(SendMessageTimeoutA(bar, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_TRUE(waitUntil([&] { return windowRect(bar).top == 716 - 46; }, 5000))
        << "y is " << windowRect(bar).top << " after the work area changed";
    EXPECT_EQ(windowRect(bar).left, 1024 - 20);
    EXPECT_NE(waitForRebuild(bar, slot0), nullptr) << "the slots were not rebuilt";
}

// ---- the bar's own window ---------------------------------------------------

COLORREF screenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return colour;
}

class BarWindow : public OrniloTest {};

TEST_F(BarWindow, ClipsItsButtonsAcceptsDropsAndShowsItsColourBetweenThem)
{
    ASSERT_ON_SCREEN(1024, 768);
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(GetWindowLongA(bar, GWL_STYLE) & WS_CLIPCHILDREN) << "the background is erased only around the buttons";
    LONG exStyle = GetWindowLongA(bar, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_ACCEPTFILES) << "files can be dropped on the bar";
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    ASSERT_TRUE(slideIn(bar)) << "the bar did not slide in";
    // The 3-pixel gaps beside the arrow and between slots, and the strip at
    // the right end (the last slot of 23 ends at x 1008).
    const POINT background[] = {{20, 0}, {21, 20}, {22, 39}, {63, 20}, {65, 5}, {1009, 20}, {1023, 39}};
    const COLORREF barColour = RGB(138, 197, 255);
    // The strip uncovered last by the slide is painted last: the whole bar
    // is waited for, not its left end only.
    EXPECT_TRUE(waitUntil([&] {
        for (const POINT& p : background)
            if (screenPixel(p.x, p.y) != barColour) return false;
        return true;
    }, 5000));
    for (const POINT& p : background) {
        SCOPED_TRACE(testing::Message() << "pixel (" << p.x << ", " << p.y << ")");
        EXPECT_EQ(screenPixel(p.x, p.y), barColour);
    }
    const COLORREF plainSlot = RGB(109, 170, 220);
    EXPECT_TRUE(waitUntil([] { return screenPixel(23 + 20, 20) == plainSlot; }, 5000))
        << "the middle of an empty slot is " << std::hex << screenPixel(23 + 20, 20);
}

// ---- a right click, with the real pointer ---------------------------------

class RightClick : public OrniloTest {};

TEST_F(RightClick, OpensTheMenuAtThePointerAndItsChoiceIsCarriedOut)
{
    ASSERT_ON_SCREEN(1024, 768);
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    // The parked arrow: the only part of the bar on screen.
    ASSERT_TRUE(xdotool("mousemove 1012 200"));
    ASSERT_TRUE(xdotool("mousemove 1012 20 click 3"));
    HWND menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = program.openMenu()) != nullptr; }, 5000)) << "no menu opened";
    EXPECT_EQ(windowRect(menu).top, 19) << "top edge one pixel above the pointer";
    // First item: the texture submenu, then its submenu, then texture 1.
    HWND slotBefore = GetDlgItem(bar, 100);
    ASSERT_TRUE(xdotool("key Down Right Right Return"));
    EXPECT_TRUE(waitUntil([] { return settingValue("textur") == "1"; }, 5000)) << "textur is " << settingValue("textur");
    EXPECT_TRUE(waitUntil([&] { return program.openMenu() == nullptr; }, 5000));
    // The file is written before the slots are rebuilt: the arrow is used next.
    ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr) << "no rebuild after the texture";

    // Over a slot of the shown bar, the same.
    ASSERT_TRUE(slideIn(bar)) << "the bar did not slide in";
    ASSERT_TRUE(xdotool("mousemove 300 20 click 3"));
    ASSERT_TRUE(waitUntil([&] { return (menu = program.openMenu()) != nullptr; }, 5000)) << "no menu over a slot";
    EXPECT_EQ(windowRect(menu).left, 299);
    EXPECT_EQ(windowRect(menu).top, 19);
    ASSERT_TRUE(xdotool("key Escape"));
    EXPECT_TRUE(waitUntil([&] { return program.openMenu() == nullptr; }, 5000)) << "Escape closes the menu";
    EXPECT_EQ(settingValue("textur"), "1") << "closing without a choice changes nothing";
    EXPECT_TRUE(program.running());
}

// A double-click speed for one test, as a user may set it in the control
// panel; the old one is put back afterwards (the prefix is shared).
class DoubleClickTime {
public:
    explicit DoubleClickTime(UINT ms) : old_(GetDoubleClickTime()) { set(ms); }
    ~DoubleClickTime() { set(old_); }
    DoubleClickTime(const DoubleClickTime&) = delete;
    DoubleClickTime& operator=(const DoubleClickTime&) = delete;

private:
    static void set(UINT ms) { SystemParametersInfoA(SPI_SETDOUBLECLICKTIME, ms, nullptr, SPIF_UPDATEINIFILE); }
    UINT old_;
};

// Buttons take a second press on them within the double-click time as a
// double click: the arrow and the slots are buttons, and a right click on
// one again soon after the menu was closed must still open it.
TEST_F(RightClick, OpensTheMenuAgainSoonAfterItWasClosed)
{
    ASSERT_ON_SCREEN(1024, 768);
    // Slow enough that both presses below always fall within it.
    DoubleClickTime slow(5000);
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* name;
        int x, y;
        bool shown;
    } places[] = {{"the parked arrow", 1012, 20, false}, {"a slot", 300, 20, true}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        if (place.shown) {
            ASSERT_TRUE(slideIn(bar)) << "the bar did not slide in";
        }
        const std::string click = "mousemove " + std::to_string(place.x) + " " + std::to_string(place.y) + " click 3";
        for (int round = 1; round <= 2; ++round) {
            ASSERT_TRUE(xdotool(click));
            EXPECT_TRUE(waitUntil([&] { return program.openMenu() != nullptr; }, 5000))
                << "no menu after right click " << round;
            ASSERT_TRUE(xdotool("key Escape"));
            ASSERT_TRUE(waitUntil([&] { return program.openMenu() == nullptr; }, 5000)) << "the menu stayed open";
        }
    }
    EXPECT_TRUE(program.running());
}

// ---- a settings file that cannot be read ----------------------------------

class LockedSettings : public OrniloTest {};

// Held by another program that lets others write it but not read it, the
// file cannot be read: the program runs on the defaults,
// writes nothing and never re-creates the file over the user's one; once
// the file is free again, the next start reads it.
TEST_F(LockedSettings, AreNeitherRecreatedNorChanged)
{
    ASSERT_ON_SCREEN(1024, 768);
    writeSettingsLines(settingsWith({{"sticky", "1"}, {"textur", "4"}}));
    std::string before;
    ASSERT_TRUE(readWholeFile(settingsFile(), before));
    HANDLE lock = CreateFileA(settingsFile().c_str(), GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    {
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(isTopmost(bar)) << "the defaults are in use";
        EXPECT_TRUE(chooseRebuildingItem(bar, 17));  // always on top: a write
        EXPECT_FALSE(isTopmost(bar)) << "the write failed, the reload read nothing new";
        EXPECT_TRUE(program.running());
    }
    CloseHandle(lock);
    std::string after;
    ASSERT_TRUE(readWholeFile(settingsFile(), after));
    EXPECT_EQ(after, before) << "the file was re-created or changed";
    EXPECT_FALSE(fileExists(settingsTemporaryFile()));
    Program again;
    HWND bar = again.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(isTopmost(bar)) << "the next start reads the file";
}

}  // namespace
