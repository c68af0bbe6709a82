// A bar always on top leaves the topmost band while another program's
// window covers the whole screen from the foreground, and is back in it as
// soon as the foreground is a window that leaves part of the screen free.
// The band is read as the system reports it: under Wine without a window
// manager a newly mapped window lies above every other on the screen, so
// the screen is no witness of the band here.
#include "tests/wine/harness.h"

#include <algorithm>

using namespace harness;

namespace {

const int kAlwaysOnTopPlace = 7;  // "Always on top", seventh in the menu

// A plain window of the test program (another program for the bar), put
// in the foreground when made; it goes with the object.
class ForegroundWindow {
public:
    ForegroundWindow(int width, int height)
        : thread_([width, height] {
              return CreateWindowExA(0, "Static", "Vollbild", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                     nullptr, nullptr, nullptr);
          })
    {
        bringForward();
    }
    HWND window() const { return thread_.window(); }
    bool bringForward() const
    {
        SetForegroundWindow(window());
        return waitUntil([this] { return GetForegroundWindow() == window(); }, 5000);
    }

private:
    ThreadWindow thread_;
};

// Whether lower comes after upper in the system's order of top-level windows.
bool liesBelow(HWND lower, HWND upper)
{
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower) return true;
    return false;
}

class FullScreen : public ProgramTest {
protected:
    int width_ = GetSystemMetrics(SM_CXSCREEN);
    int height_ = GetSystemMetrics(SM_CYSCREEN);
};

TEST_F(FullScreen, AlwaysOnTopStepsBehindAWindowCoveringTheScreenAndComesBack)
{
    ASSERT_ON_SCREEN(1024, 768);
    start({{"sticky", "1"}});
    ASSERT_TRUE(isTopmost(bar_));
    DWORD reaction = 0;
    {
        ForegroundWindow cover(width_, height_);
        ASSERT_EQ(GetForegroundWindow(), cover.window());
        DWORD begin = GetTickCount();
        ASSERT_TRUE(waitUntil([&] { return !isTopmost(bar_); }, 5000))
            << "the bar stays in the topmost band over a full-screen window";
        reaction = GetTickCount() - begin;
        EXPECT_TRUE(liesBelow(bar_, cover.window())) << "out of the band, the bar still lies above the window";
    }
    EXPECT_TRUE(waitUntil([&] { return isTopmost(bar_); }, 5000))
        << "the full-screen window has gone, the bar is not back in the band";

    // A window that leaves a strip at the bottom free (as a maximised one
    // leaves the taskbar) is no reason to step aside: given several looks'
    // time, the bar stays in the band.
    ForegroundWindow large(width_, height_ - 40);
    ASSERT_EQ(GetForegroundWindow(), large.window());
    Sleep(std::max<DWORD>(1000, 4 * reaction));
    EXPECT_TRUE(isTopmost(bar_)) << "a window that leaves a strip free took the bar out of the band";
    {
        ForegroundWindow cover(width_, height_);
        EXPECT_TRUE(waitUntil([&] { return !isTopmost(bar_); }, 5000));
        // The full-screen window stays; the foreground goes to the large one.
        ASSERT_TRUE(large.bringForward());
        EXPECT_TRUE(waitUntil([&] { return isTopmost(bar_); }, 5000))
            << "the foreground leaves a strip free, the bar is not back in the band";
    }
    EXPECT_EQ(settingValue("sticky"), "1");
    EXPECT_TRUE(menuMarkOfItem(*program_, bar_, kAlwaysOnTopPlace, false)) << "the menu's mark went";
    EXPECT_TRUE(isTopmost(bar_));
}

TEST_F(FullScreen, WithoutAlwaysOnTopNothingChanges)
{
    ASSERT_ON_SCREEN(1024, 768);
    start({{"sticky", "0"}});
    ASSERT_FALSE(isTopmost(bar_));
    {
        ForegroundWindow cover(width_, height_);
        ASSERT_EQ(GetForegroundWindow(), cover.window());
        Sleep(1000);  // four looks
        EXPECT_FALSE(isTopmost(bar_));
    }
    {
        ForegroundWindow large(width_, height_ - 40);
        Sleep(1000);
        EXPECT_FALSE(isTopmost(bar_)) << "the bar joined the topmost band";
    }
    // Read once the large window, which lies over the bar, has gone.
    EXPECT_EQ(settingValue("sticky"), "0");
    EXPECT_FALSE(menuMarkOfItem(*program_, bar_, kAlwaysOnTopPlace, false)) << "the menu shows a mark";
}

}  // namespace
