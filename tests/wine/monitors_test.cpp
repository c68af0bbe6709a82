// Two monitors side by side, the primary on the left (on-screen WxH+WxH):
// the bar, parked across the right edge of the primary, neither shows nor
// takes clicks on the second monitor, and on the primary it works as ever.
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

// Whether the bar or one of its buttons is the window at this screen point.
bool barAt(HWND bar, int x, int y)
{
    HWND hit = WindowFromPoint(POINT{x, y});
    return hit && GetAncestor(hit, GA_ROOT) == bar;
}

// Pixels of the screen in this rectangle (every third) that are not black,
// and the box around them; -1 when the screen could not be read.
int litPixels(const RECT& area, RECT* box = nullptr)
{
    HDC screen = GetDC(nullptr);
    int lit = 0;
    RECT around{};
    for (int y = area.top; y < area.bottom && lit >= 0; y += 3) {
        for (int x = area.left; x < area.right; x += 3) {
            COLORREF colour = GetPixel(screen, x, y);
            if (colour == CLR_INVALID) {
                lit = -1;
                break;
            }
            if (colour == RGB(0, 0, 0)) continue;
            RECT dot{x, y, x + 1, y + 1};
            UnionRect(&around, &around, &dot);
            ++lit;
        }
    }
    ReleaseDC(nullptr, screen);
    if (box) *box = around;
    return lit;
}

// What lies at the middle of a box of the screen, for a failure message.
std::string windowAt(const RECT& box)
{
    HWND hit = WindowFromPoint(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    char title[128] = "";
    if (hit) GetWindowTextA(hit, title, sizeof title);
    return hit ? "window \"" + std::string(title) + "\" of class " + className(hit) : "no window";
}

// The parts of the second monitor where the bar would lie: clear of it,
// as they were before the program started (lit pixels then: before).
void expectSecondMonitorClear(Program& program, HWND bar, int before)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    RECT outer = windowRect(bar);
    ASSERT_GT(outer.right, width) << "the bar does not reach the second monitor";
    // The region follows a move a moment after the window has its place.
    waitUntil([&] { return !barAt(bar, width, outer.top + 20); }, 5000);
    for (int x : {width, width + 1, width + 300, static_cast<int>(outer.right) - 1}) {
        EXPECT_FALSE(barAt(bar, x, outer.top + 20)) << "the bar takes input at x = " << x;
    }
    EXPECT_TRUE(barAt(bar, width - 1, outer.top + 20)) << "the part on the primary monitor is gone";
    // Uncovering the second monitor is repainted by the X server a moment
    // after the region is set.
    RECT beyond = {width, outer.top, outer.right, outer.bottom};
    RECT box{};
    waitUntil([&] { return litPixels(beyond) == before; }, 2000);
    EXPECT_EQ(litPixels(beyond, &box), before)
        << "the bar shows on the second monitor, at " << box.left << "," << box.top << "-" << box.right << ","
        << box.bottom << ": " << windowAt(box);
    clickAt(width + 300, outer.top + 20, 3);
    // A menu the right click opened is open once the click is handled (a
    // left click made after it would close that menu and still slide the bar).
    EXPECT_TRUE(waitForInputHandled(GetDlgItem(bar, 11))) << "the bar's thread took no paint after the right click";
    EXPECT_EQ(program.openMenu(), nullptr) << "a right click on the second monitor opened the menu";
    if (program.openMenu()) xdotool("key Escape");
    RECT arrow = windowRect(GetDlgItem(bar, 11));
    clickAt(arrow.left + 10, arrow.top + 20);
    bool slid = waitUntil([&] { return windowRect(bar).left == 0; }, 5000);
    EXPECT_EQ(program.openMenu(), nullptr) << "a menu opened after the right click on the second monitor";
    EXPECT_TRUE(slid) << "a click on the arrow after the right click did not slide the bar in";
}

class SecondMonitor : public OrniloTest {};

TEST_F(SecondMonitor, ParkedBarStaysOffTheSecondMonitorAndWorksOnThePrimary)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    ASSERT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    ASSERT_GT(GetSystemMetrics(SM_CXVIRTUALSCREEN), width) << "no monitor right of the primary";
    const int before = litPixels(RECT{width, 0, 2 * width - 20, 40});
    ASSERT_GE(before, 0);

    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(windowRect(bar).left, width - 20);
    {
        SCOPED_TRACE("parked at start");
        ASSERT_NO_FATAL_FAILURE(expectSecondMonitorClear(program, bar, before));
    }

    // Slid in (by the check above) it lies wholly on the primary monitor:
    // all of it shows.
    ASSERT_EQ(windowRect(bar).left, 0);
    // The region follows the move a moment after the window has its place.
    EXPECT_TRUE(waitUntil([&] { return barAt(bar, 1, 20) && barAt(bar, width - 1, 20); }, 5000));
    const int lastSlot = (width - 23 - 40) / 43;
    ASSERT_EQ(lastSlot, 22) << "this group runs on two 1024 x 768 monitors";
    POINT last = slotCentre(bar, lastSlot);
    // The first system entry, "Arbeitsplatz", on the slot under the pointer.
    ASSERT_TRUE(chooseFromMenu(program, last.x, last.y, "Down Down Right Return", true));
    EXPECT_TRUE(waitUntil([] { return !entryLines().empty(); }, 5000)) << "no entry stored";
    EXPECT_EQ(entryLines(), entryLinesOf({{"22", "Arbeitsplatz"}})) << "the entry is not on the last slot";

    // Parked again: the second monitor is clear again.
    HWND arrow = GetDlgItem(bar, 11);
    RECT arrowRect = windowRect(arrow);
    clickAt(arrowRect.left + 10, arrowRect.top + 20);
    ASSERT_TRUE(waitUntil([&] { return windowRect(bar).left == width - 20; }, 5000)) << "the bar did not park";
    SCOPED_TRACE("parked again");
    ASSERT_NO_FATAL_FAILURE(expectSecondMonitorClear(program, bar, before));
}

}  // namespace
