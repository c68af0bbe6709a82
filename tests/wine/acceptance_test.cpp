// One user's whole session with the real program, driven only from outside:
// real X clicks and keys, real X drops. What the test reads back (window
// places, the profile files, the menu marks as drawn, the recorder's log)
// is what a person would see. A screenshot of each step goes into the
// test's working folder (in the build tree).
#include "tests/wine/launcher_helpers.h"

#include <memory>

using namespace harness;

namespace {

// Popup menu keys from a right click: Down walks the top level (texture,
// system entries, removal, sound, position, desktop icons, always on top,
// transparency, language, start with Windows, ..., exit), Right opens a
// submenu on its first item.
const char kTextureThree[] = "Down Right Right Down Down";        // item 4
const char kArbeitsplatz[] = "Down Down Right";                   // item 23
const char kRemoveAll[] = "Down Down Down Right";                 // item 12
const char kRemoveThis[] = "Down Down Down Right Down";           // item 13
const char kSoundOn[] = "Down Down Down Down Right";              // item 15
const char kBottom[] = "Down Down Down Down Down Right Down";     // item 19
const char kHideIcons[] = "Down Down Down Down Down Down";        // item 43
const char kSticky[] = "Down Down Down Down Down Down Down";      // item 17
const char kTransparency[] = "Down Down Down Down Down Down Down Down";                  // item 1
const char kEnglish[] = "Down Down Down Down Down Down Down Down Down Right Down";       // item 41
const char kAutostart[] = "Down Down Down Down Down Down Down Down Down Down Right";    // item 34
const char kExit[] = "Down Down Down Down Down Down Down Down Down Down Down Down Down";  // item 0

const char kRefusalText[] = "Systemicons k\xF6nnen nur auf einem Leeren Feld angelegt werden";

POINT centreOf(HWND window)
{
    RECT r = windowRect(window);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The whole screen as a person sees it, as acceptance-<name>.png.
void screenshot(const std::string& name)
{
    Sleep(500);  // a slide or repaint in progress finishes first
    char here[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, here);
    std::string file = unixPath(std::string(here) + "\\acceptance-" + name + ".png");
    runUnix("import -window root '" + file + "'");
}

// A desktop picture behind everything, as a user's screen has one: a
// window of the test's own, drawn here (an evening sky, a sun, two hills),
// that stays at the bottom and never takes the focus.
class Wallpaper {
public:
    Wallpaper() : thread_(create) {}

private:
    static void paint(HDC dc, int width, int height)
    {
        for (int y = 0; y < height; ++y) {
            // Deep blue at the top to a warm glow at the horizon.
            int t = y * 255 / height;
            HBRUSH row = CreateSolidBrush(RGB(20 + t * 200 / 255, 40 + t * 120 / 255, 110 + t * 30 / 255));
            RECT line{0, y, width, y + 1};
            FillRect(dc, &line, row);
            DeleteObject(row);
        }
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        HBRUSH sun = CreateSolidBrush(RGB(255, 214, 120));
        HGDIOBJ oldBrush = SelectObject(dc, sun);
        Ellipse(dc, width * 3 / 5, height / 2, width * 3 / 5 + height / 5, height / 2 + height / 5);
        HBRUSH farHill = CreateSolidBrush(RGB(46, 104, 84));
        SelectObject(dc, farHill);
        Ellipse(dc, -width / 3, height * 2 / 3, width * 2 / 3, height * 2);
        HBRUSH nearHill = CreateSolidBrush(RGB(28, 74, 58));
        SelectObject(dc, nearHill);
        Ellipse(dc, width / 3, height * 3 / 4, width * 3 / 2, height * 2);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(sun);
        DeleteObject(farHill);
        DeleteObject(nearHill);
    }
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT all;
            GetClientRect(window, &all);
            paint(dc, all.right, all.bottom);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_WINDOWPOSCHANGING: {
            WINDOWPOS* place = reinterpret_cast<WINDOWPOS*>(lParam);
            place->hwndInsertAfter = HWND_BOTTOM;
            place->flags &= ~SWP_NOZORDER;
            return 0;
        }
        default: return DefWindowProcA(window, message, wParam, lParam);
        }
    }
    static HWND create()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "OrniloTestWallpaper";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, windowClass.lpszClassName, "", WS_POPUP,
                                      0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                      nullptr, windowClass.hInstance, nullptr);
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UpdateWindow(window);
        return window;
    }
    ThreadWindow thread_;
};

// A compositor on the test's X screen while it lives, so that screenshots
// show a see-through bar as a user sees it (without one the X server draws
// every window opaque).
class Compositor {
public:
    Compositor()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, temp);
        pidFile_ = unixPath(std::string(temp)) + "/ornilo-xcompmgr-" + std::to_string(GetCurrentProcessId());
        runUnix("/usr/bin/xcompmgr </dev/null >/dev/null 2>&1 & echo $! > " + singleQuoted(pidFile_));
        Sleep(500);  // its first full repaint
    }
    ~Compositor() { runUnix("kill $(cat " + singleQuoted(pidFile_) + ") && rm -f " + singleQuoted(pidFile_)); }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

private:
    std::string pidFile_;
};

// Slides the bar in with a real click on its arrow unless it is in already.
bool showBar(HWND bar)
{
    if (windowRect(bar).left == 0) return true;
    POINT arrow = centreOf(GetDlgItem(bar, 11));
    clickAt(arrow.x, arrow.y);
    return waitUntil([&] { return windowRect(bar).left == 0; }, 10000);
}

// Slides the bar out with a real click on its arrow unless it is parked
// already; the slide ends at the parked place and passes it nowhere before.
bool parkBar(HWND bar)
{
    const int parked = GetSystemMetrics(SM_CXSCREEN) - 20;
    if (windowRect(bar).left == parked) return true;
    POINT arrow = centreOf(GetDlgItem(bar, 11));
    clickAt(arrow.x, arrow.y);
    return waitUntil([&] { return windowRect(bar).left == parked; }, 10000);
}

// Right click on the arrow, keys, Return; barMoved as for chooseFromMenu.
void chooseAtArrow(const Program& program, HWND bar, const std::string& keys, bool barMoved = false)
{
    POINT arrow = centreOf(GetDlgItem(bar, 11));
    ASSERT_TRUE(chooseFromMenu(program, arrow.x, arrow.y, keys + " Return", barMoved)) << keys;
}

// The same, then waits for the bar's rebuild that follows a settings
// command (every slot button is made anew).
void chooseRebuilding(const Program& program, HWND bar, const std::string& keys, bool barMoved = false)
{
    HWND slotBefore = GetDlgItem(bar, 100);
    chooseAtArrow(program, bar, keys, barMoved);
    ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr) << "no rebuild after " << keys;
}

void chooseOverSlot(const Program& program, HWND bar, int slot, const std::string& keys)
{
    const bool moves = windowRect(bar).left != 0;
    ASSERT_TRUE(showBar(bar));
    POINT at = slotCentre(bar, slot);
    ASSERT_TRUE(chooseFromMenu(program, at.x, at.y, keys + " Return", moves)) << keys;
}

// A removal over a slot rebuilds the bar too: waited for before the
// buttons are read again.
void removeOverSlot(const Program& program, HWND bar, int slot, const std::string& keys)
{
    HWND slotBefore = GetDlgItem(bar, 100);
    chooseOverSlot(program, bar, slot, keys);
    ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr) << "no rebuild after " << keys;
}

class Acceptance : public OrniloTest {
protected:
    void SetUp() override
    {
        OrniloTest::SetUp();
        ASSERT_FALSE(startupFolder().empty()) << "no Startup folder in the test prefix";
        DeleteFileA(shortcut().c_str());
    }
    void TearDown() override
    {
        OrniloTest::TearDown();
        DeleteFileA(shortcut().c_str());
    }
    static std::string shortcut() { return startupFolder() + "\\Ornilo.lnk"; }
};

TEST_F(Acceptance, OneSessionFromFirstStartToRestart)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    LaunchLog log;
    // "Arbeitsplatz" runs explorer.exe, looked for first in the program's
    // own folder: a recorder there stands in for it.
    ProgramCopy copy(true);
    const std::string explorer = placeRecorder(folderOf(copy.exe()), "explorer.exe");
    // Folders open through the prefix's registry, routed to a recorder.
    TempFolder tools("Ornilo Oeffner");
    const std::string opener = placeRecorder(tools.path(), "oeffner.exe");
    ClassesValue folders("Folder\\shell\\open\\command", "\"" + opener + "\" \"%1\"");
    TempFolder files("Ornilo Sitzung");
    const std::string program = placeRecorder(files.path(), "Rechner.exe");
    const std::string linked = placeRecorder(files.path(), "Verknuepft.exe");
    const std::string link = files.path() + "Verkn\xFCpft.lnk";
    writeShortcut(link, linked, "", files.path());
    const std::string folder = files.path() + "Fotos vom Urlaub";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::unique_ptr<Wallpaper> wallpaper(new Wallpaper);
    DesktopIconsWindow icons;
    ASSERT_TRUE(icons.visible());

    std::unique_ptr<Program> first(new Program(copy.exe()));
    HWND bar = first->waitForBar();
    ASSERT_NE(bar, nullptr);

    // 1. Parked at the right edge; the arrow slides it in.
    EXPECT_EQ(windowRect(bar).left, width - 20);
    EXPECT_EQ(windowRect(bar).top, 0);
    screenshot("1-parked");
    ASSERT_TRUE(showBar(bar)) << "the arrow did not slide the bar in";
    screenshot("1-shown");

    // 2. A program, a shortcut and a folder dropped onto three slots.
    std::vector<std::pair<std::string, std::string>> expected;
    const struct {
        const char* name;
        int slot;
        std::string file, stored;
    } drops[] = {{"program", 0, program, program}, {"shortcut", 1, link, linked}, {"folder", 2, folder, folder}};
    for (const auto& d : drops) {
        SCOPED_TRACE(d.name);
        POINT at = slotCentre(bar, d.slot);
        ASSERT_EQ(dropFiles(at.x, at.y, {d.file}), "ok");
        expected.push_back({std::to_string(d.slot), d.stored});
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
        EXPECT_EQ(entryLines(), entryLinesOf(expected));
        EXPECT_TRUE(waitUntil([&] { return facedSlots(bar).size() == expected.size(); }, 5000));
        EXPECT_EQ(facedSlots(bar).back(), d.slot) << "no icon on the slot";
    }
    screenshot("2-dropped");

    // 3. My Computer from the menu over the fourth slot; refused on a taken one.
    chooseOverSlot(*first, bar, 3, kArbeitsplatz);
    expected.push_back({"3", "Arbeitsplatz"});
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return facedSlots(bar) == std::vector<int>{0, 1, 2, 3}; }, 5000));
    chooseOverSlot(*first, bar, 1, kArbeitsplatz);
    HWND box = first->waitForBox("Fehler");
    ASSERT_NE(box, nullptr) << "no refusal";
    EXPECT_EQ(boxText(box), kRefusalText);
    screenshot("3-refused");
    POINT ok = centreOf(GetDlgItem(box, IDOK));
    clickAt(ok.x, ok.y);
    EXPECT_TRUE(waitUntil([&] { return first->box("Fehler") == nullptr; }, 5000)) << "the box stayed";
    EXPECT_EQ(entryLines(), entryLinesOf(expected));

    // 4. A click on each slot starts what it holds.
    // The programs get their own quoted path as the whole command line, and
    // the program starts explorer by its name with its argument; the folder's
    // opener, which the shell starts, gets the folder among others.
    const struct {
        int slot;
        std::string started, argument;
        bool whole;
    } clicks[] = {{0, program, "\"" + program + "\"", true}, {1, linked, "\"" + linked + "\"", true},
                  {2, opener, "\"" + folder + "\"", false}, {3, explorer, "\"explorer.exe\" file://", true}};
    for (const auto& c : clicks) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        log.clear();
        ASSERT_TRUE(showBar(bar));
        POINT at = slotCentre(bar, c.slot);
        clickAt(at.x, at.y);
        std::vector<LaunchRecord> records = log.waitFor(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_STRCASEEQ(records[0].program.c_str(), c.started.c_str());
        if (c.whole)
            EXPECT_STRCASEEQ(records[0].commandLine.c_str(), c.argument.c_str());
        else
            EXPECT_NE(records[0].commandLine.find(c.argument), std::string::npos) << records[0].commandLine;
    }
    screenshot("4-clicked");

    // 5. Texture, language, sound, always on top, position, transparency.
    chooseRebuilding(*first, bar, kTextureThree);
    ASSERT_TRUE(showBar(bar));
    screenshot("5-texture");
    // The menu open over a slot, at its system entries, as the front picture.
    POINT menuAt = slotCentre(bar, 4);
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(menuAt.x) + " " + std::to_string(menuAt.y) + " click 3"));
    ASSERT_TRUE(waitUntil([&] { return popupMenus(*first).size() == 1; }, 5000)) << "no menu after a right click";
    ASSERT_TRUE(xdotool("key Down Down Right"));
    ASSERT_TRUE(waitUntil([&] { return popupMenus(*first).size() == 2; }, 5000)) << "no system entry submenu";
    screenshot("5-menu");
    for (int round = 0; round < 4 && !popupMenus(*first).empty(); ++round) xdotool("key Escape");
    ASSERT_TRUE(waitUntil([&] { return popupMenus(*first).empty(); }, 5000)) << "the menu stayed open";
    chooseRebuilding(*first, bar, kEnglish);
    chooseRebuilding(*first, bar, kSoundOn);
    chooseRebuilding(*first, bar, kSticky);
    EXPECT_EQ(settingValue("sticky"), "1");
    // A shown bar would slide out along the new edge, and a click aimed at
    // it while it moves may miss: parked first, it goes there in one move.
    ASSERT_TRUE(parkBar(bar)) << "the arrow did not park the bar";
    chooseRebuilding(*first, bar, kBottom, true);
    EXPECT_TRUE(waitUntil([&] { return windowRect(bar).top == height - 46; }, 5000)) << "y " << windowRect(bar).top;
    chooseAtArrow(*first, bar, kTransparency, true);
    HWND dialog = first->waitForWindow("OrniloDialog", "Transparenz");
    ASSERT_NE(dialog, nullptr) << "no transparency dialog";
    ASSERT_TRUE(waitUntil([&] { return GetDlgItem(dialog, 8) != nullptr; }, 5000));
    HWND slider = GetDlgItem(dialog, 8);
    RECT track = windowRect(slider);
    const int start = sliderPosition(slider);
    dragSliderThumb(*first, slider, track.left + (track.right - track.left) / 2, true);
    ASSERT_TRUE(waitForDragEnd(slider, start)) << "the slider did not follow the drag";
    const int opacity = sliderPosition(slider);
    const std::string alpha = std::to_string(opacity);
    EXPECT_TRUE(waitUntil([&] { return settingValue("transparenz") == alpha && barAlpha(bar) == 255 - opacity; }, 5000))
        << "slider " << opacity << ", transparenz " << settingValue("transparenz") << ", alpha " << int(barAlpha(bar));
    EXPECT_GT(opacity, 0);
    EXPECT_LT(opacity, 255);
    screenshot("5-settings");
    {
        // The bar about half see-through over the desktop picture.
        ASSERT_TRUE(showBar(bar));
        Compositor compositor;
        screenshot("5-transparency");
    }

    // 6. Start with Windows and hidden desktop icons (the bar has just slid in).
    chooseAtArrow(*first, bar, kAutostart, true);
    EXPECT_TRUE(waitUntil([&] { return isFile(shortcut()); }, 5000)) << "no " << shortcut();
    chooseRebuilding(*first, bar, kHideIcons);
    EXPECT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the icons were not hidden";
    screenshot("6-autostart-icons");

    // 7. One entry removed; exit through the menu shows the icons again.
    removeOverSlot(*first, bar, 1, kRemoveThis);
    expected.erase(expected.begin() + 1);
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return facedSlots(bar) == std::vector<int>{0, 2, 3}; }, 5000));
    chooseAtArrow(*first, bar, kExit);
    DWORD code = 1;
    ASSERT_TRUE(first->waitForExit(10000, &code)) << "the menu's exit did not end the program";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(waitUntil([&] { return icons.visible(); }, 5000)) << "the icons stay hidden after the exit";
    screenshot("7-exited");
    first.reset();

    // 8. Everything as it was left. The picture goes first: under Wine with
    // no window manager, a bar that is topmost and see-through from its
    // start stays below the picture in the X server's stacking (though above
    // it in Windows' order), so X clicks would land on the picture.
    wallpaper.reset();
    Program again(copy.exe());
    bar = again.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(entryLines(), entryLinesOf(expected));
    EXPECT_TRUE(waitUntil([&] { return facedSlots(bar) == std::vector<int>{0, 2, 3}; }, 5000));
    std::vector<std::string> lines;
    ASSERT_TRUE(readSettingsLines(lines));
    EXPECT_EQ(lines, settingsWith({{"transparenz", alpha},
                                   {"textur", "3"},
                                   {"sticky", "1"},
                                   {"sound", "1"},
                                   {"position", "1"},
                                   {"Sprache", "Englisch"},
                                   {"Desktop", "1"}}));
    EXPECT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the icons are shown after the start";
    EXPECT_TRUE(isFile(shortcut()));
    EXPECT_EQ(windowRect(bar).top, height - 46);
    EXPECT_TRUE(isTopmost(bar));
    EXPECT_EQ(barAlpha(bar), 255 - opacity);
    // The marks as the real menu draws them (texture, language and position
    // sit deeper in submenus; their settings are checked above).
    const struct {
        const char* name;
        int place;
        bool intoSubmenu;
    } marks[] = {{"sound on", 4, true}, {"hide icons", 6, false}, {"always on top", 7, false}, {"autostart", 10, true}};
    for (const auto& m : marks) EXPECT_TRUE(menuMarkOfItem(again, bar, m.place, m.intoSubmenu)) << m.name << " unmarked";
    ASSERT_TRUE(showBar(bar));
    screenshot("8-restarted");

    removeOverSlot(again, bar, 0, kRemoveAll);
    EXPECT_TRUE(waitUntil([] { return !fileExists(entriesFile()); }, 5000)) << "entries left";
    EXPECT_TRUE(waitUntil([&] { return facedSlots(bar).empty(); }, 5000));
    chooseAtArrow(again, bar, kAutostart);
    EXPECT_TRUE(waitUntil([&] { return !isFile(shortcut()); }, 5000)) << "the shortcut is still there";
    EXPECT_FALSE(menuMarkOfItem(again, bar, 10, true));
    screenshot("8-emptied");
}

}  // namespace
