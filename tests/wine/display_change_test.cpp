// A screen that changes under the running bar: a new resolution set through
// Wine, which switches the X server's mode (an Xorg with the dummy driver
// and one monitor, on-screen WxH/WxH...) and tells every window, as Windows
// does after a dock, a projector or a remote session.
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

// Switches the screen to this size as the display settings would; true
// when Wine did and the screen has that size.
bool setScreenSize(int width, int height)
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    LONG result = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr);
    EXPECT_EQ(result, DISP_CHANGE_SUCCESSFUL) << "cannot switch to " << width << " x " << height;
    return result == DISP_CHANGE_SUCCESSFUL && waitUntil([&] {
               return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height;
           }, 5000);
}

// Every test leaves the screen at the size its group starts with.
class DisplayChange : public OrniloTest {
protected:
    void TearDown() override
    {
        endStrayPrograms();
        setScreenSize(1024, 768);
        OrniloTest::TearDown();
    }
};

int slotCount(HWND bar)
{
    int slots = 0;
    while (GetDlgItem(bar, 100 + slots)) ++slots;
    return slots;
}

std::string placeText(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
           " x " + std::to_string(r.bottom - r.top);
}

// The bar after a change of the screen: rebuilt (its slot 0 replaced), at
// this place and width, with this many slots and faces on these slots.
void expectRebuiltBar(HWND bar, HWND& slot0, int x, int y, int width, int slots, const std::vector<int>& faced)
{
    HWND rebuilt = waitForRebuild(bar, slot0, 10000);
    ASSERT_NE(rebuilt, nullptr) << "the bar was not rebuilt; it stays at " << placeText(windowRect(bar));
    slot0 = rebuilt;
    EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == x && windowRect(bar).top == y; }, 5000))
        << "the bar is at " << placeText(windowRect(bar));
    EXPECT_EQ(windowRect(bar).right - windowRect(bar).left, width);
    EXPECT_EQ(windowRect(bar).bottom - windowRect(bar).top, 40);
    EXPECT_EQ(slotCount(bar), slots);
    EXPECT_EQ(facedSlots(bar), faced);
}

// Larger, back, and below 1024 pixels, parked and shown, at the bottom
// edge (whose place depends on the screen height): each time the bar is
// rebuilt as at start, its entries kept; a screen below 1024 keeps the
// width, and the arrow stays on the screen.
TEST_F(DisplayChange, ANewResolutionRebuildsTheBarInBothDirections)
{
    ASSERT_ON_SCREEN(1024, 768);
    // Slot 25 has a button from 1138 pixels on.
    const std::vector<std::pair<std::string, std::string>> entries = {{"2", "Papierkorb"}, {"25", "Arbeitsplatz"}};
    writeEntries(entries);
    writeSettingsLines(settingsWith({{"position", "1"}}));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(windowRect(bar).left, 1004);
    ASSERT_EQ(windowRect(bar).top, 768 - 46);
    HWND slot0 = GetDlgItem(bar, 100);
    ASSERT_EQ(slotCount(bar), 23);

    {
        SCOPED_TRACE("parked, 1024 x 768 to 1280 x 1024");
        ASSERT_TRUE(setScreenSize(1280, 1024));
        ASSERT_NO_FATAL_FAILURE(expectRebuiltBar(bar, slot0, 1260, 1024 - 46, 1280, 29, {2, 25}));
    }
    ASSERT_TRUE(slideIn(bar));
    {
        SCOPED_TRACE("shown, 1280 x 1024 to 1024 x 768");
        ASSERT_TRUE(setScreenSize(1024, 768));
        ASSERT_NO_FATAL_FAILURE(expectRebuiltBar(bar, slot0, 0, 768 - 46, 1024, 23, {2}));
    }
    {
        SCOPED_TRACE("shown, 1024 x 768 to 800 x 600");
        ASSERT_TRUE(setScreenSize(800, 600));
        ASSERT_NO_FATAL_FAILURE(expectRebuiltBar(bar, slot0, 0, 600 - 46, 1024, 23, {2}));
        // Parked, its arrow stands at the right edge of the smaller screen.
        clickAt(10, 600 - 46 + 20);
        EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == 800 - 20; }, 5000))
            << "the bar parked at " << placeText(windowRect(bar));
    }
    {
        SCOPED_TRACE("parked, 800 x 600 to 1024 x 768");
        ASSERT_TRUE(setScreenSize(1024, 768));
        ASSERT_NO_FATAL_FAILURE(expectRebuiltBar(bar, slot0, 1004, 768 - 46, 1024, 23, {2}));
    }
    EXPECT_EQ(entryLines(), entryLinesOf(entries)) << "the entries are kept";
    // The rebuilt bar still works: its arrow slides it in at once.
    RECT arrow = windowRect(GetDlgItem(bar, 11));
    clickAt(arrow.left + 10, arrow.top + 20);
    EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == 0; }, 5000)) << "the arrow did not slide the bar in";
}

// ---- a taskbar at any edge ----------------------------------------------------

// A stand-in for the shell's taskbar ("Shell_TrayWnd", no title), always
// on top as the real one can be, with a thread of its own answering.
class StandInTaskbar {
public:
    explicit StandInTaskbar(RECT place)
        : thread_([place] {
              WNDCLASSA windowClass = {};
              windowClass.lpfnWndProc = DefWindowProcA;
              windowClass.hInstance = GetModuleHandleA(nullptr);
              windowClass.lpszClassName = "Shell_TrayWnd";
              RegisterClassA(&windowClass);
              return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "Shell_TrayWnd", "", WS_POPUP | WS_VISIBLE,
                                     place.left, place.top, place.right - place.left, place.bottom - place.top,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
          })
    {
    }
    HWND window() const { return thread_.window(); }

private:
    ThreadWindow thread_;
};

RECT primaryWorkArea()
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// Gives the screen this work area as a window manager does (the root
// window's _NET_WORKAREA, which Wine reads when it looks at the display
// again) and has Wine look again; true when the work area is that.
bool setWorkArea(const RECT& area)
{
    std::string value = std::to_string(area.left) + ", " + std::to_string(area.top) + ", " +
                        std::to_string(area.right - area.left) + ", " + std::to_string(area.bottom - area.top);
    if (!runUnix("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '" + value + "'")) return false;
    if (!setScreenSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))) return false;
    RECT now = primaryWorkArea();
    EXPECT_TRUE(EqualRect(&now, &area)) << "the work area is " << placeText(now);
    return EqualRect(&now, &area) != FALSE;
}

class WorkArea : public DisplayChange {
protected:
    void TearDown() override
    {
        runUnix("xprop -root -remove _NET_WORKAREA");
        DisplayChange::TearDown();
    }
};

// With the taskbar at each edge the bar lies in the work area: its left end,
// width, slot count and parked place follow the work area's sides, and at the
// top it stands just below a taskbar there. Its arrow is reached with a real
// click, parked and shown.
TEST_F(WorkArea, TheBarLiesInTheWorkAreaBesideATaskbarAtEachEdge)
{
    ASSERT_ON_SCREEN(1024, 768);
    const struct {
        const char* edge;
        RECT taskbar;
        RECT work;
        int left, top, width, slots;
    } cases[] = {
        {"bottom", {0, 738, 1024, 768}, {0, 0, 1024, 738}, 0, 0, 1024, 23},
        {"top", {0, 0, 1024, 30}, {0, 30, 1024, 768}, 0, 30, 1024, 23},
        {"left", {0, 0, 60, 768}, {60, 0, 1024, 768}, 60, 0, 964, 21},
        {"right", {964, 0, 1024, 768}, {0, 0, 964, 768}, 0, 0, 964, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("taskbar at the ") + c.edge);
        endStrayPrograms();
        StandInTaskbar taskbar(c.taskbar);
        ASSERT_EQ(FindWindowA("Shell_TrayWnd", ""), taskbar.window()) << "the program would find another taskbar";
        ASSERT_TRUE(setWorkArea(c.work));
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        const int parkedX = c.left + c.width - 20;
        RECT place = windowRect(bar);
        EXPECT_EQ(place.left, parkedX) << "parked at " << placeText(place);
        EXPECT_EQ(place.top, c.top);
        EXPECT_EQ(place.right - place.left, c.width);
        EXPECT_EQ(slotCount(bar), c.slots);
        clickAt(parkedX + 10, c.top + 20);
        EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == c.left; }, 5000))
            << "a click on the parked arrow left the bar at " << placeText(windowRect(bar));
        clickAt(c.left + 10, c.top + 20);
        EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == parkedX; }, 5000))
            << "a click on the shown arrow left the bar at " << placeText(windowRect(bar));
    }
}

// A taskbar moved while the bar runs, parked and then shown: the bar is laid
// out in the new work area at once, as at start.
TEST_F(WorkArea, ATaskbarMovedWhileTheBarRunsTakesTheBarAlong)
{
    ASSERT_ON_SCREEN(1024, 768);
    StandInTaskbar taskbar(RECT{0, 738, 1024, 768});
    ASSERT_EQ(FindWindowA("Shell_TrayWnd", ""), taskbar.window());
    ASSERT_TRUE(setWorkArea(RECT{0, 0, 1024, 738}));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(windowRect(bar).left, 1004);
    HWND slot0 = GetDlgItem(bar, 100);
    {
        SCOPED_TRACE("parked, the taskbar moved to the right edge");
        ASSERT_TRUE(SetWindowPos(taskbar.window(), nullptr, 964, 0, 60, 768, SWP_NOZORDER | SWP_NOACTIVATE));
        ASSERT_TRUE(setWorkArea(RECT{0, 0, 964, 768}));
        ASSERT_NO_FATAL_FAILURE(expectRebuiltBar(bar, slot0, 944, 0, 964, 21, {}));
        clickAt(944 + 10, 20);
        EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == 0; }, 5000))
            << "a click on the parked arrow left the bar at " << placeText(windowRect(bar));
    }
    {
        SCOPED_TRACE("shown, the taskbar moved to the left edge");
        ASSERT_TRUE(SetWindowPos(taskbar.window(), nullptr, 0, 0, 60, 768, SWP_NOZORDER | SWP_NOACTIVATE));
        ASSERT_TRUE(setWorkArea(RECT{60, 0, 1024, 768}));
        ASSERT_NO_FATAL_FAILURE(expectRebuiltBar(bar, slot0, 60, 0, 964, 21, {}));
        clickAt(60 + 10, 20);
        EXPECT_TRUE(waitUntil([&] { return windowRect(bar).left == 1004; }, 5000))
            << "a click on the shown arrow left the bar at " << placeText(windowRect(bar));
    }
}

}  // namespace
