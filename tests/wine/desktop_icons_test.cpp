// Hiding the desktop icons: the program hides and shows a "Program
// Manager" window the test creates (plain Wine has none), and item 43's
// mark, read from the menu on the screen, follows the "Desktop" setting.
// The ways out that show the icons again are in startup_test.cpp.
#include "tests/wine/harness.h"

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

}  // namespace
