// The popup menu after a reload: its tree, its labels in either language,
// the marks that the settings give it, "Error" for a label the language
// file lacks; the hover scan that picks the slot commands act on; and the
// classes of Windows versions with the translucency that depends on them.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "bar/bar_window.h"
#include "bar/slide.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "store/file_io.h"
#include "store/preference_file.h"
#include "tests/inproc/bar_fixture.h"

namespace {

// ---- the menu as text -----------------------------------------------------

std::string itemText(HMENU menu, UINT position)
{
    char text[512] = "";
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof(text);
    GetMenuItemInfoA(menu, position, TRUE, &info);
    return text;
}

// "{title:...}" for a submenu, "id=text" for an item, "-" for a separator,
// each element followed by "|".
std::string describeMenu(HMENU menu)
{
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            out += "-|";
        } else if (info.hSubMenu) {
            out += "{" + itemText(menu, static_cast<UINT>(position)) + ":" + describeMenu(info.hSubMenu) + "}|";
        } else {
            out += std::to_string(info.wID) + "=" + itemText(menu, static_cast<UINT>(position)) + "|";
        }
    }
    return out;
}

// The tree the menu must have, with "L<n>" standing for label n.
const char kMenuTree[] =
    "{L1:{L2:2=L3|3=L4|4=L5|5=L6|6=L7|7=L8|8=L9|9=L10|10=L11|11=L12|}|}|"
    "{L13:23=L14|24=L15|25=L16|26=L17|27=L18|28=L19|29=L20|30=L21|31=L22|32=L23|}|"
    "{L24:12=L25|13=L26|}|"
    "{L27:15=L28|16=L29|}|"
    "{L30:18=L31|19=L32|}|"
    "43=L42|17=L33|1=L34|"
    "{L35:40=L36|41=L37|}|"
    "{L38:34=L39|}|"
    "-|"
    "{L40:20=Ornilo 1.0|21=Freeware|-|50=L43|51=L44|}|"
    "-|52=L45|0=L41|";

// kMenuTree with every "L<n>" replaced by the text label(n) gives.
template <typename Label>
std::string expectedTree(Label label)
{
    std::string tree = kMenuTree;
    std::string out;
    for (size_t k = 0; k < tree.size(); ++k) {
        bool atLabel = tree[k] == 'L' && k + 1 < tree.size() && std::isdigit(static_cast<unsigned char>(tree[k + 1]));
        if (!atLabel) {
            out += tree[k];
            continue;
        }
        int n = 0;
        while (k + 1 < tree.size() && std::isdigit(static_cast<unsigned char>(tree[k + 1]))) {
            n = n * 10 + (tree[++k] - '0');
        }
        out += label(n);
    }
    return out;
}

std::string languageFile()
{
    return programDirectory() + "lang\\germ_eng.lang";
}

// The labels of one group as the language file holds them, read directly.
std::map<int, std::string> groupLabels(const char* group)
{
    std::map<int, std::string> labels;
    PreferenceFile file;
    if (!file.open(languageFile()) || !file.selectGroup(group)) {
        return labels;
    }
    for (int n = 1; n <= 45; ++n) {
        labels[n] = file.readText(std::to_string(n), "<missing>");
    }
    file.close();
    return labels;
}

// Replaces the language file beside the test program for one test.
class LanguageFileSwap {
public:
    explicit LanguageFileSwap(const std::string& text)
    {
        saved_ = readWholeFile(languageFile(), original_);
        writeWholeFile(languageFile(), text);
    }
    ~LanguageFileSwap()
    {
        if (saved_) {
            writeWholeFile(languageFile(), original_);
        }
    }

private:
    bool saved_ = false;
    std::string original_;
};

// The shipped file with some keys taken out of one group.
std::string languageFileWithout(const char* group, std::set<int> keys)
{
    std::string text;
    readWholeFile(languageFile(), text);
    std::string out;
    std::string current;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 2;
        if (!line.empty() && line[0] == '[') {
            current = line;
        }
        int key = std::atoi(line.c_str());
        bool dropped = current == std::string("[") + group + "]" && key > 0 && keys.count(key) &&
                       line.find(std::to_string(key) + " =") == 0;
        if (!dropped) {
            out += line + "\r\n";
        }
    }
    return out;
}

class Menu : public BarFixture {
protected:
    std::string tree() { return describeMenu(menuHandle(kPopupMenu)); }
};

TEST_F(Menu, TreeAndLabelsFollowTheLanguageSetting)
{
    // The first submenu and the exit item written out as the user reads
    // them, beside the whole tree built from the language file.
    const struct {
        const char* language;
        const char* group;
        const char* textures;
        const char* exit;
    } cases[] = {{"Deutsch", "german", "Texturen", "Beenden"},
                 {"Englisch", "english", "Textures", "Exit"},
                 {"deutsch", "english", "Textures", "Exit"},
                 {"", "english", "Textures", "Exit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Sprache = \"") + c.language + "\"");
        std::map<int, std::string> labels = groupLabels(c.group);
        ASSERT_EQ(labels.size(), 45u);
        applySetting("Sprache", c.language);
        EXPECT_EQ(tree(), expectedTree([&](int n) { return labels[n]; }));
        EXPECT_EQ(tree().find(std::string("{") + c.textures + ":"), 0u) << tree();
        EXPECT_NE(tree().find(std::string("|0=") + c.exit + "|"), std::string::npos) << tree();
    }
}

TEST_F(Menu, MissingLabelReadsError)
{
    std::map<int, std::string> german = groupLabels("german");
    std::map<int, std::string> english = groupLabels("english");
    {
        LanguageFileSwap swap(languageFileWithout("german", {13}));
        applySetting("Sprache", "Deutsch");
        EXPECT_EQ(tree(), expectedTree([&](int n) { return n == 13 ? std::string("Error") : german[n]; }));
    }
    {
        LanguageFileSwap swap(languageFileWithout("english", {30, 41}));
        applySetting("Sprache", "Englisch");
        EXPECT_EQ(tree(), expectedTree([&](int n) { return n == 30 || n == 41 ? std::string("Error") : english[n]; }));
        applySetting("Sprache", "Deutsch");
        EXPECT_EQ(tree(), expectedTree([&](int n) { return german[n]; })) << "German keeps its title";
    }
    {
        LanguageFileSwap swap("[german]\r\n1 = Texturen\r\n");
        applySetting("Sprache", "Englisch");
        EXPECT_EQ(tree(), expectedTree([](int) { return std::string("Error"); }));
    }
}

// Items that carry a mark, and the marks of the first-run settings.
const int kMarkedItems[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 40, 41, 43};
const std::set<int> kFirstRunMarks = {11, 16, 18, 40};
// Never marked: exit, dialog, removal, information lines, system entries, pages.
const int kUnmarkedItems[] = {0, 1, 12, 13, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 50, 51, 52};

struct MarkCase {
    const char* key;
    const char* value;
    std::set<int> dropped;  // first-run marks this value takes away
    std::set<int> added;    // marks it adds
};

const MarkCase kMarkCases[] = {
    {"textur", "0", {}, {}},
    {"textur", "1", {11}, {2}},    {"textur", "2", {11}, {3}},    {"textur", "3", {11}, {4}},
    {"textur", "4", {11}, {5}},    {"textur", "5", {11}, {6}},    {"textur", "6", {11}, {7}},
    {"textur", "7", {11}, {8}},    {"textur", "8", {11}, {9}},    {"textur", "9", {11}, {10}},
    {"textur", "10", {11}, {}},    {"textur", "-1", {11}, {}},
    {"sound", "1", {16}, {15}},    {"sound", "0", {}, {}},        {"sound", "2", {16}, {}},
    {"sticky", "1", {}, {17}},     {"sticky", "2", {}, {}},
    {"position", "1", {18}, {19}}, {"position", "7", {18}, {}},
    {"Sprache", "Englisch", {40}, {41}}, {"Sprache", "deutsch", {40}, {41}},
    {"Desktop", "1", {}, {43}},    {"Desktop", "2", {}, {}},
};

std::set<int> checkedItems()
{
    std::set<int> checked;
    for (int item : kMarkedItems) {
        if (menuItemState(kPopupMenu, item)) {
            checked.insert(item);
        }
    }
    for (int item : kUnmarkedItems) {
        if (menuItemState(kPopupMenu, item)) {
            checked.insert(item);
        }
    }
    return checked;
}

std::string listOf(const std::set<int>& items)
{
    std::string out;
    for (int item : items) {
        out += std::to_string(item) + " ";
    }
    return out;
}

TEST_F(Menu, MarksFollowTheSettingsAfterAReload)
{
    EXPECT_EQ(listOf(checkedItems()), listOf(kFirstRunMarks)) << "first run";
    for (const MarkCase& c : kMarkCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // Each case starts from the first-run file.
        DeleteFileA((profile + "ornisettings.ini").c_str());
        loadSettings(settings);
        ASSERT_TRUE(openSettings());
        preferenceFile.writeText(c.key, c.value);
        closeSettings();
        reloadBar();
        std::set<int> expected;
        for (int item : kFirstRunMarks) {
            if (!c.dropped.count(item)) {
                expected.insert(item);
            }
        }
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(listOf(checkedItems()), listOf(expected));
    }
}

// ---- the hover scan ---------------------------------------------------------

class Hover : public BarFixture {
protected:
    void SetUp() override
    {
        BarFixture::SetUp();
        onArrowClicked();  // slots on screen
        ASSERT_TRUE(pumpUntil([] { return barX() == 0; }));
    }
    void pointAt(int x, int y)
    {
        SetCursorPos(x, y);
        scanSlots();
    }
    static int slotLeft(int k) { return 23 + 43 * k; }
};

TEST_F(Hover, SlotUnderThePointerLeftAndTopEdgesIncluded)
{
    const struct {
        int x, y;
        int slot;  // hoveredSlot afterwards
    } moves[] = {
        {slotLeft(3), 0, 3},            // top-left corner of slot 3
        {slotLeft(5) + 39, 39, 5},      // bottom-right pixel of slot 5
        {slotLeft(7) + 40, 10, 5},      // right edge of slot 7: the gap, not the slot
        {slotLeft(8) + 10, 40, 5},      // bottom edge: below the bar
        {slotLeft(0) - 1, 10, 5},       // left of slot 0: the gap after the arrow
        {slotLeft(0), 20, 0},
        {slotLeft(22) + 39, 0, 22},     // the last slot on a 1024-pixel screen
        {600, 400, 22},                 // away from the bar: never reset
        {5, 5, 22},                     // over the arrow
    };
    ASSERT_EQ(appState.hoveredSlot, 0);
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << "pointer at (" << move.x << ", " << move.y << ")");
        pointAt(move.x, move.y);
        EXPECT_EQ(appState.hoveredSlot, move.slot);
    }
}

// ---- Windows versions and translucency --------------------------------------

TEST(WindowsVersion, ClassesAndTheTranslucencyTheyAllow)
{
    const DWORD nt = VER_PLATFORM_WIN32_NT, nine = VER_PLATFORM_WIN32_WINDOWS;
    const struct {
        bool known;
        DWORD platform, major, minor;
        int versionClass;
        bool translucent;
    } cases[] = {
        {false, 0, 0, 0, 100, true},  // the version could not be read
        {true, nine, 4, 0, 10, false},    {true, nine, 4, 10, 30, false}, {true, nine, 4, 90, 40, false},
        {true, nine, 4, 3, 100, true},    // an unknown 9x minor version
        {true, nt, 3, 51, 5, false},      {true, nt, 4, 0, 20, false},
        {true, nt, 5, 0, 50, true},       {true, nt, 5, 1, 60, true},     {true, nt, 5, 2, 65, false},
        {true, nt, 5, 3, 100, true},      {true, nt, 6, 0, 100, true},    {true, nt, 6, 1, 100, true},
        {true, nt, 10, 0, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.known ? "" : "unknown ") << "platform " << c.platform << ", "
                                        << c.major << "." << c.minor);
        int versionClass = osVersionClass(c.known, c.platform, c.major, c.minor);
        EXPECT_EQ(versionClass, c.versionClass);
        EXPECT_EQ(hasTranslucency(versionClass), c.translucent);
    }
}

class Translucency : public BarFixture {};

// Each class, set as the program's own, reaches setWindowAlpha on a window
// of its own: the systems without layered windows (9x, NT 4, Server 2003)
// leave it opaque, the others make it see-through at the value given. The
// expected outcomes are written out, not taken from hasTranslucency.
TEST_F(Translucency, OnlyTheClassesWithLayeredWindowsMakeTheWindowSeeThrough)
{
    const int kTestWindow = 12;  // a window number the program does not use
    const struct {
        const char* system;
        int versionClass;
        bool seeThrough;
    } cases[] = {
        {"Windows 95", 10, false},   {"Windows 98", 30, false}, {"Windows ME", 40, false},
        {"NT 3.51", 5, false},       {"NT 4", 20, false},       {"Server 2003", 65, false},
        {"Windows 2000", 50, true},  {"XP", 60, true},          {"later or unknown", 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        VersionClassForTest version(c.versionClass);
        ASSERT_TRUE(openToolWindow(kTestWindow, 100, 100, 200, 40, 0x808080));
        HWND window = windowHandle(kTestWindow);
        ASSERT_NE(window, nullptr);
        setWindowAlpha(kTestWindow, 100);
        bool layered = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        EXPECT_EQ(layered, c.seeThrough) << "class " << c.versionClass;
        if (c.seeThrough) {
            BYTE alpha = 0;
            DWORD flags = 0;
            EXPECT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
            EXPECT_EQ(alpha, 100);
        }
        closeWindow(kTestWindow);
    }
}

}  // namespace
