// The bar window of the running program: its geometry, styles and gadgets,
// how the settings file shapes it at start, and how menu commands write a
// setting through and rebuild the bar.
#include "tests/wine/harness.h"

#include <cstring>
#include <memory>

#include "store/file_io.h"
#include "store/line_cipher.h"

using namespace harness;

namespace {

struct ScreenLayout {
    int width, height;
    int slots;      // slot buttons that fit: 23 + 43k <= width - 40
    int lastSlotX;
};

const ScreenLayout kLayouts[] = {
    {1024, 768, 23, 969},
    {1024, 600, 23, 969},
    {1366, 768, 31, 1313},
    {1920, 1080, 44, 1872},
};

// The place of a child window in its parent's client area (the bar has no frame).
RECT placeIn(HWND parent, HWND child)
{
    RECT outer, inner;
    GetWindowRect(parent, &outer);
    GetWindowRect(child, &inner);
    return RECT{inner.left - outer.left, inner.top - outer.top, inner.right - outer.left,
                inner.bottom - outer.top};
}

::testing::AssertionResult isAt(HWND parent, int id, int x, int y, int width, int height)
{
    HWND child = GetDlgItem(parent, id);
    if (!child) return ::testing::AssertionFailure() << "no gadget " << id;
    if (className(child) != "Button")
        return ::testing::AssertionFailure() << "gadget " << id << " is a " << className(child);
    RECT r = placeIn(parent, child);
    if (r.left != x || r.top != y || r.right - r.left != width || r.bottom - r.top != height)
        return ::testing::AssertionFailure()
               << "gadget " << id << " at (" << r.left << ", " << r.top << ") " << r.right - r.left
               << " x " << r.bottom - r.top << ", expected (" << x << ", " << y << ") " << width
               << " x " << height;
    return ::testing::AssertionSuccess();
}

class BarLayout : public OrniloTest {};

// Runs on every screen size of the table; each ctest entry picks one size.
TEST_F(BarLayout, ParkedBorderlessToolWindowAsWideAsTheScreen)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    SIZE asked = requestedScreen();
    ASSERT_EQ(width, asked.cx);
    ASSERT_EQ(height, asked.cy);

    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(windowText(bar), "");
    RECT r = windowRect(bar);
    EXPECT_EQ(r.left, width - 20);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, 40);

    LONG style = GetWindowLongA(bar, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME), 0);
    LONG exStyle = GetWindowLongA(bar, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_FALSE(exStyle & WS_EX_TOPMOST) << "\"sticky\" is 0 on a first run";
}

TEST_F(BarLayout, ArrowAndSlotRowFillTheWidth)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const ScreenLayout* layout = nullptr;
    for (const ScreenLayout& candidate : kLayouts)
        if (candidate.width == width && candidate.height == height) layout = &candidate;
    ASSERT_NE(layout, nullptr) << "no expected layout for " << width << " x " << height;

    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(isAt(bar, 11, 0, 0, 20, 40));
    int slots = 0;
    while (GetDlgItem(bar, 100 + slots)) ++slots;
    EXPECT_EQ(slots, layout->slots);
    for (int k = 0; k < slots; ++k) {
        ASSERT_TRUE(isAt(bar, 100 + k, 23 + 43 * k, 0, 40, 40));
    }
    EXPECT_TRUE(isAt(bar, 100 + layout->slots - 1, layout->lastSlotX, 0, 40, 40));
}

// ---- what a setting's value shows on the bar --------------------------------

::testing::AssertionResult hasOpacity(HWND bar, int alpha)
{
    COLORREF key = 0;
    BYTE got = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(bar, &key, &got, &flags)) return ::testing::AssertionFailure() << "not layered";
    if (!(flags & LWA_ALPHA) || (flags & LWA_COLORKEY))
        return ::testing::AssertionFailure() << "layered with flags " << flags << ", not by opacity alone";
    if (got != alpha) return ::testing::AssertionFailure() << "opacity " << int(got) << ", expected " << alpha;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isOnTop(HWND bar, int topmost)
{
    if (isTopmost(bar) != (topmost != 0))
        return ::testing::AssertionFailure() << (topmost ? "not in" : "in") << " the topmost band";
    return ::testing::AssertionSuccess();
}

// Plain Wine shows no taskbar, so the bottom edge is the screen's.
enum Edge { kTopEdge, kBottomEdge };

::testing::AssertionResult parkedAt(HWND bar, int edge)
{
    const int y = edge == kBottomEdge ? GetSystemMetrics(SM_CYSCREEN) - 46 : 0;
    const int x = GetSystemMetrics(SM_CXSCREEN) - 20;
    RECT r = windowRect(bar);
    if (r.top != y || r.left != x || r.bottom - r.top != 40)
        return ::testing::AssertionFailure() << "at (" << r.left << ", " << r.top << "), " << r.bottom - r.top
                                             << " high; expected (" << x << ", " << y << "), 40 high";
    return ::testing::AssertionSuccess();
}

// What the bar shows for a setting's value, read at the start or written by
// a menu command.
struct SettingLook {
    const char* key;
    const char* value;
    ::testing::AssertionResult (*shows)(HWND bar, int expected);
    int expected;
};

const SettingLook kLooks[] = {
    // Opacity is 255 - "transparenz", held within 25..255: below 25 (about
    // 10%) the bar could be neither seen nor clicked.
    {"transparenz", "0", hasOpacity, 255},
    {"transparenz", "100", hasOpacity, 155},
    {"transparenz", "230", hasOpacity, 25},
    {"transparenz", "231", hasOpacity, 25},
    {"transparenz", "255", hasOpacity, 25},
    {"transparenz", "300", hasOpacity, 25},
    {"transparenz", "-10", hasOpacity, 255},
    // Only 1 puts the bar into the topmost band; any other value leaves it out.
    {"sticky", "1", isOnTop, 1},
    {"sticky", "0", isOnTop, 0},
    {"sticky", "2", isOnTop, 0},
    {"position", "0", parkedAt, kTopEdge},
    {"position", "1", parkedAt, kBottomEdge},
    {"position", "7", parkedAt, kTopEdge},
};

const SettingLook* lookOf(const std::string& key, const std::string& value)
{
    for (const SettingLook& look : kLooks)
        if (key == look.key && value == look.value) return &look;
    return nullptr;
}

class BarSettings : public ProgramTest {
protected:
    // Starts the program on each value of this key in the table, the other
    // settings as on a first run, and checks what its bar shows.
    void startOnEachValueOf(const std::string& key)
    {
        int values = 0;
        for (const SettingLook& look : kLooks) {
            if (key != look.key) continue;
            ++values;
            SCOPED_TRACE(key + " = " + look.value);
            start({{look.key, look.value}});
            ASSERT_NE(bar_, nullptr);
            EXPECT_TRUE(look.shows(bar_, look.expected));
        }
        EXPECT_GT(values, 0) << "no value of " << key << " in the table";
    }
};

TEST_F(BarSettings, FirstRunWritesTheDefaultsEnciphered)
{
    ASSERT_FALSE(fileExists(settingsFile()));
    Program program;
    ASSERT_NE(program.waitForBar(), nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(readSettingsLines(lines));
    EXPECT_EQ(joinLines(lines),
              "transparenz = 0\r\ntextur = 0\r\nsticky = 0\r\nsound = 0\r\nposition = 0\r\n"
              "Sprache = Deutsch\r\nDesktop = 0\r\n");
    std::string raw;
    ASSERT_TRUE(readWholeFile(settingsFile(), raw));
    EXPECT_EQ(raw.find("transparenz"), std::string::npos) << "the file is plain at rest";
    EXPECT_FALSE(fileExists(settingsTemporaryFile()));
}

TEST_F(BarSettings, AnotherStartLeavesTheFileAsItWas)
{
    std::string before, after;
    {
        Program first;
        ASSERT_NE(first.waitForBar(), nullptr);
        ASSERT_TRUE(readWholeFile(settingsFile(), before));
    }
    Program second;
    ASSERT_NE(second.waitForBar(), nullptr);
    ASSERT_TRUE(readWholeFile(settingsFile(), after));
    EXPECT_EQ(after, before);
}

TEST_F(BarSettings, OpacityIsTheComplementOfTransparenz)
{
    startOnEachValueOf("transparenz");
}

TEST_F(BarSettings, StickyPutsTheBarOnTop)
{
    startOnEachValueOf("sticky");
}

TEST_F(BarSettings, PositionPicksTopOrBottomEdge)
{
    startOnEachValueOf("position");
}

// A menu command writes its setting at once and rebuilds the bar from the file.
TEST_F(BarSettings, MenuCommandsWriteThroughAndRebuildTheBar)
{
    const struct {
        WPARAM command;
        const char* key;
        const char* value;
    } steps[] = {
        {5, "textur", "4"},       {10, "textur", "9"},          {2, "textur", "1"},         {11, "textur", "0"},
        {15, "sound", "1"},       {16, "sound", "0"},           {41, "Sprache", "Englisch"}, {40, "Sprache", "Deutsch"},
        {17, "sticky", "1"},      {17, "sticky", "0"},          {19, "position", "1"},      {18, "position", "0"},
        {43, "Desktop", "1"},     {43, "Desktop", "0"},
    };
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> expected = settingsWith({});
    for (const auto& step : steps) {
        SCOPED_TRACE("command " + std::to_string(step.command) + " -> " + step.key + " = " + step.value);
        for (std::string& line : expected)
            if (line.compare(0, std::strlen(step.key) + 3, std::string(step.key) + " = ") == 0)
                line = std::string(step.key) + " = " + step.value;
        // The rebuild replaces every slot button. It follows the write, so
        // the file is read only then: a reader that holds the file open
        // while the program replaces it would make the write fail.
        ASSERT_TRUE(chooseRebuildingItem(bar, step.command)) << "the slots were not rebuilt";
        std::vector<std::string> lines;
        EXPECT_TRUE(readSettingsLines(lines));
        EXPECT_EQ(joinLines(lines), joinLines(expected));
        // The bar shows the new value as a start on it would.
        if (const SettingLook* look = lookOf(step.key, step.value)) {
            waitUntil([&] { return bool(look->shows(bar, look->expected)); }, 5000);
            EXPECT_TRUE(look->shows(bar, look->expected));
        }
        EXPECT_TRUE(program.running());
    }
}

}  // namespace
