// Hiding the desktop icons: the program hides and shows a "Program
// Manager" window the test creates (plain Wine has none), and item 43's
// mark, read from the menu on the screen, follows the "Desktop" setting.
// Stand-ins of the shell's icon view show where Windows 8 and later keep
// it, and an Explorer restart is played by new stand-ins and the message
// Explorer sends then. The ways out that show the icons again are in
// startup_test.cpp and below.
#include "tests/wine/launcher_helpers.h"

#include <memory>

using namespace harness;

namespace {

class DesktopIcons : public ProgramTest {
protected:
    void start(const char* desktop) { ProgramTest::start({{"Desktop", desktop}}); }
    bool marked() { return menuMarkOfItem(*program_, bar_, 6, false); }  // item 43, sixth in the menu
};

TEST_F(DesktopIcons, SettingOneHidesThemAtStartAndMarksTheItem)
{
    DesktopIconsWindow icons;
    ASSERT_TRUE(icons.visible());
    ASSERT_NO_FATAL_FAILURE(start("1"));
    EXPECT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the icons were not hidden";
    EXPECT_TRUE(marked());
}

// Each choice writes the setting and rebuilds, which hides or shows.
TEST_F(DesktopIcons, ChoosingTheItemTwiceHidesThenShowsThem)
{
    DesktopIconsWindow icons;
    ASSERT_NO_FATAL_FAILURE(start("0"));
    EXPECT_TRUE(icons.visible());
    EXPECT_FALSE(marked());

    chooseRebuilding(43);
    EXPECT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the icons were not hidden";
    EXPECT_EQ(settingValue("Desktop"), "1");
    EXPECT_TRUE(marked());

    chooseRebuilding(43);
    EXPECT_TRUE(waitUntil([&] { return icons.visible(); }, 5000)) << "the icons were not shown";
    EXPECT_EQ(settingValue("Desktop"), "0");
    EXPECT_FALSE(marked());
}

// A value other than 0 or 1 neither hides nor shows, at start or at any
// rebuild, and leaves the item unmarked.
TEST_F(DesktopIcons, ValueTwoLeavesTheWindowAndTheMarkAlone)
{
    DesktopIconsWindow icons;
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "icons shown before the start" : "icons hidden before the start");
        endStrayPrograms();
        icons.show(visible);
        ASSERT_NO_FATAL_FAILURE(start("2"));
        EXPECT_EQ(icons.visible(), visible);
        chooseRebuilding(16);  // sound off: a command that rebuilds the bar
        EXPECT_EQ(settingValue("sound"), "0");
        EXPECT_EQ(icons.visible(), visible);
    }
    EXPECT_FALSE(marked());
}

// Windows 8 and later keep the icons in a top-level WorkerW once the
// background has changed: that view is hidden and shown, and "Program
// Manager" is left alone. On XP the view sits in "Program Manager", which
// is hidden and shown whole, as ever, and the view itself is not touched.
TEST_F(DesktopIcons, TheIconViewIsHiddenWhereverTheShellKeepsIt)
{
    for (bool inProgramManager : {false, true}) {
        SCOPED_TRACE(inProgramManager ? "view in Program Manager (XP)" : "view in a WorkerW (Windows 8 and later)");
        endStrayPrograms();
        DesktopIconView desktop(inProgramManager);
        ASSERT_NE(desktop.view(), nullptr);
        ASSERT_TRUE(desktop.iconsVisible());
        ASSERT_NO_FATAL_FAILURE(start("1"));
        EXPECT_TRUE(waitUntil([&] { return !desktop.iconsVisible(); }, 5000)) << "the icons are still on screen";
        EXPECT_TRUE(marked());
        EXPECT_EQ(IsWindowVisible(desktop.programManager()) != FALSE, !inProgramManager);
        EXPECT_EQ(desktop.viewFlagSet(), inProgramManager) << "the wrong window was hidden";

        chooseRebuilding(43);
        EXPECT_TRUE(waitUntil([&] { return desktop.iconsVisible(); }, 5000)) << "the icons were not shown";
        EXPECT_TRUE(IsWindowVisible(desktop.programManager()));
        EXPECT_FALSE(marked());
        chooseRebuilding(43);
        EXPECT_TRUE(waitUntil([&] { return !desktop.iconsVisible(); }, 5000)) << "the icons were not hidden again";
    }
}

// Explorer restarted: its old windows are gone, new ones show the icons,
// and it tells every top-level window "TaskbarCreated" (sent, as Explorer
// does, or posted; also while the bar's menu is open, whose own loop
// handles the bar's messages then). The new icons are hidden again, and
// the menu command acts on the new windows.
TEST_F(DesktopIcons, AfterExplorerRestartsItsNewIconsAreHiddenAgain)
{
    const struct {
        const char* name;
        bool sent;
        bool menuOpen;
    } ways[] = {{"message sent", true, false},
                {"message posted", false, false},
                {"message sent while the menu is open", true, true},
                {"message posted while the menu is open", false, true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        endStrayPrograms();
        auto desktop = std::make_unique<DesktopIconView>(false);
        ASSERT_NO_FATAL_FAILURE(start("1"));
        ASSERT_TRUE(waitUntil([&] { return !desktop->iconsVisible(); }, 5000)) << "the icons were not hidden";

        desktop.reset();
        desktop = std::make_unique<DesktopIconView>(false);
        ASSERT_TRUE(desktop->iconsVisible());
        if (way.menuOpen) {
            RECT arrow;
            GetWindowRect(GetDlgItem(bar_, 11), &arrow);
            ASSERT_TRUE(xdotool("mousemove " + std::to_string(arrow.left + 10) + " " + std::to_string(arrow.top + 20) +
                                " click 3"));
            ASSERT_TRUE(waitUntil([&] { return popupMenus(*program_).size() == 1; }, 5000)) << "no menu";
        }
        if (way.sent) {
            ASSERT_TRUE(SendNotifyMessageA(HWND_BROADCAST, taskbarCreatedMessage(), 0, 0));
        } else {
            ASSERT_TRUE(PostMessageA(HWND_BROADCAST, taskbarCreatedMessage(), 0, 0));
        }
        if (way.menuOpen) {
            Sleep(300);  // the menu's loop has had the message
            ASSERT_TRUE(xdotool("key Escape"));
            ASSERT_TRUE(waitUntil([&] { return popupMenus(*program_).empty(); }, 5000)) << "the menu stays open";
        }
        EXPECT_TRUE(waitUntil([&] { return !desktop->iconsVisible(); }, 5000)) << "the new icons stay on screen";
        EXPECT_TRUE(program_->running());

        chooseRebuilding(43);
        EXPECT_TRUE(waitUntil([&] { return desktop->iconsVisible(); }, 5000)) << "the new icons were not shown";
        EXPECT_EQ(settingValue("Desktop"), "0");
        // With the setting at 0 the news changes nothing.
        ASSERT_TRUE(PostMessageA(HWND_BROADCAST, taskbarCreatedMessage(), 0, 0));
        chooseRebuilding(16);  // sound off: handled after the news
        EXPECT_TRUE(desktop->iconsVisible());
    }
}

// Every way out shows the icons in the WorkerW again: a close request,
// menu item 0 and a fault (the log-off entries: tests/inproc).
TEST_F(DesktopIcons, EveryWayOutShowsTheMovedIconsAgain)
{
    const struct {
        const char* name;
        int way;
    } ways[] = {{"close request", 0}, {"menu exit", 1}, {"fault", 2}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        endStrayPrograms();
        DesktopIconView desktop(false);
        ASSERT_NO_FATAL_FAILURE(start("1"));
        ASSERT_TRUE(waitUntil([&] { return !desktop.iconsVisible(); }, 5000)) << "the icons were not hidden";
        if (w.way == 0) {
            ASSERT_TRUE(PostMessageA(bar_, WM_CLOSE, 0, 0));
        } else if (w.way == 1) {
            ASSERT_TRUE(PostMessageA(bar_, WM_COMMAND, 0, 0));
        } else {
            ASSERT_TRUE(program_->injectFault());
            for (const char* title : {"errorbeschreibung", "errorzeile"}) {
                HWND box = program_->waitForBox(title);
                ASSERT_NE(box, nullptr) << title;
                dismissBox(box);
            }
        }
        EXPECT_TRUE(waitUntil([&] { return !program_->running(); }, 10000)) << "the program did not end";
        EXPECT_TRUE(waitUntil([&] { return desktop.iconsVisible(); }, 5000)) << "the icons stay hidden";
    }
}

}  // namespace
