// What the program must leave alone or put back: its files at the exit and
// after they were deleted under it, the active window and the stacking
// order when the bar slides, the window and priority of a started program,
// and desktop icons that something else showed.
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

const int kItemExit = 0;
const int kItemSoundOff = 16;

class QuietFiles : public OrniloTest {};

// Settings and entries are written when they change, never at the exit:
// neither the menu's exit nor a close request writes either file (nor
// leaves a temporary file behind).
TEST_F(QuietFiles, NothingIsWrittenAtTheExit)
{
    const struct {
        const char* way;
        UINT message;
        WPARAM item;
    } ways[] = {{"menu item 0", WM_COMMAND, kItemExit}, {"close request", WM_CLOSE, 0}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        writeSettingsLines(settingsWith({{"sound", "0"}}));
        writeEntries({{"2", "Papierkorb"}});
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(settle(bar));
        WriteWatch settings(settingsFile()), entries(entriesFile());
        ASSERT_TRUE(PostMessageA(bar, w.message, w.item, 0));
        expectEndsWithZero(program);
        EXPECT_FALSE(settings.written()) << "the exit wrote the settings file";
        EXPECT_FALSE(entries.written()) << "the exit wrote the entry list";
        EXPECT_FALSE(fileExists(settingsTemporaryFile()));
        EXPECT_FALSE(fileExists(entriesTemporaryFile()));
    }
}

// Both files deleted while the program runs: a slide and the exit write
// neither back; the next start creates them again.
TEST_F(QuietFiles, DeletedFilesComeBackOnlyAtTheNextStart)
{
    writeSettingsLines(settingsWith({{"textur", "3"}}));
    writeEntries({{"2", "Papierkorb"}});
    {
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(settle(bar));
        ASSERT_TRUE(DeleteFileA(settingsFile().c_str()));
        ASSERT_TRUE(DeleteFileA(entriesFile().c_str()));
        ASSERT_TRUE(slideIn(bar));
        ASSERT_TRUE(settle(bar));
        EXPECT_FALSE(fileExists(settingsFile())) << "written again while the program runs";
        EXPECT_FALSE(fileExists(entriesFile())) << "written again while the program runs";
        ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, kItemExit, 0));
        expectEndsWithZero(program);
        EXPECT_FALSE(fileExists(settingsFile())) << "written again at the exit";
        EXPECT_FALSE(fileExists(entriesFile())) << "written again at the exit";
    }
    Program next;
    HWND bar = next.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(settle(bar));
    EXPECT_TRUE(waitUntil([] { return fileExists(settingsFile()); }, 5000)) << "the next start made no settings file";
    EXPECT_EQ(settingValue("textur"), "0") << "the next start did not write the defaults";
}

// A window of the test's own, which it makes the active one above the bar.
HWND makeOwnWindow()
{
    return CreateWindowExA(0, "Static", "Ornilo test window", WS_POPUP | WS_VISIBLE | WS_BORDER, 200, 0, 300, 120,
                           nullptr, nullptr, nullptr, nullptr);
}

// The places of two top-level windows in the stacking order, top first.
int stackPlace(HWND window)
{
    int place = 0;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT), ++place)
        if (w == window) return place;
    return -1;
}

class SlideFocus : public OrniloTest {
protected:
    // Starts the program, puts a window of the test's own above the bar and
    // makes it the active one.
    void SetUp() override
    {
        OrniloTest::SetUp();
        program_.reset(new Program);
        bar_ = program_->waitForBar();
        ASSERT_NE(bar_, nullptr);
        own_.reset(new ThreadWindow(makeOwnWindow));
        ASSERT_NE(own_->window(), nullptr);
        SetWindowPos(own_->window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ASSERT_TRUE(waitUntil([&] { return SetForegroundWindow(own_->window()) && GetForegroundWindow() == own_->window(); },
                              5000))
            << "the test's window cannot be made the active one";
        ASSERT_LT(stackPlace(own_->window()), stackPlace(bar_));
    }
    void TearDown() override
    {
        own_.reset();
        program_.reset();
        OrniloTest::TearDown();
    }
    std::unique_ptr<Program> program_;
    std::unique_ptr<ThreadWindow> own_;
    HWND bar_ = nullptr;
};

// The window the user works in stays the active one while the bar slides
// in and out.
TEST_F(SlideFocus, SlidesDoNotActivateTheBar)
{
    ASSERT_TRUE(slideTo(bar_, 0)) << "the bar did not slide in";
    EXPECT_EQ(GetForegroundWindow(), own_->window()) << "the slide in activated another window";
    ASSERT_TRUE(slideTo(bar_, GetSystemMetrics(SM_CXSCREEN) - 20)) << "the bar did not slide out";
    EXPECT_EQ(GetForegroundWindow(), own_->window()) << "the slide out activated another window";
}

// The visible tool tip window of a process, found by EnumWindows.
struct ToolTipSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK visitToolTip(HWND window, LPARAM data)
{
    ToolTipSearch* search = reinterpret_cast<ToolTipSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->pid || className(window) != "tooltips_class32" || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND shownToolTip(DWORD pid)
{
    ToolTipSearch search{pid, nullptr};
    EnumWindows(visitToolTip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A window of the test's own away from the bar's row.
HWND makeWindowBelowTheBar()
{
    return CreateWindowExA(0, "Static", "Ornilo test window", WS_POPUP | WS_VISIBLE | WS_BORDER, 200, 300, 300, 120,
                           nullptr, nullptr, nullptr, nullptr);
}

class InactiveToolTips : public OrniloTest {};

// The pointer resting on a slot shows its entry's tool tip while another
// program's window is the active one.
TEST_F(InactiveToolTips, ShowWhileAnotherWindowIsActive)
{
    writeEntries({{"0", "Papierkorb"}});
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(slideIn(bar));
    ThreadWindow own(makeWindowBelowTheBar);
    ASSERT_NE(own.window(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return SetForegroundWindow(own.window()) && GetForegroundWindow() == own.window(); },
                          5000))
        << "the test's window cannot be made the active one";
    ASSERT_TRUE(settle(bar));
    ASSERT_EQ(shownToolTip(program.pid()), nullptr) << "a tool tip shows before the pointer came";

    POINT slot = slotCentre(bar, 0);
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(slot.x) + " " + std::to_string(slot.y + 300)));
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(slot.x) + " " + std::to_string(slot.y) + " sleep 0.1 mousemove " +
                        std::to_string(slot.x + 1) + " " + std::to_string(slot.y)));
    HWND tip = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (tip = shownToolTip(program.pid())) != nullptr; }, 5000))
        << "no tool tip while the bar is not the active window";
    EXPECT_EQ(GetForegroundWindow(), own.window()) << "the bar became the active window";
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(windowText(tip), "Papierkorb");
    xdotool("mousemove " + std::to_string(slot.x) + " " + std::to_string(slot.y + 300));
}

class StartedPrograms : public OrniloTest {};

// A started program gets a normal window and normal priority, even from a
// bar that runs at idle priority (which a child would otherwise inherit).
TEST_F(StartedPrograms, GetShowNormalAndNormalPriority)
{
    LaunchLog log;
    TempFolder files("Ornilo Start");
    writeEntries({{"0", placeRecorder(files.path(), "Rechner.exe")}});
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    HANDLE process = OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION, FALSE, program.pid());
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(SetPriorityClass(process, IDLE_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(process), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    CloseHandle(process);
    clickSlot(bar, 0);
    std::vector<LaunchRecord> records = log.waitFor(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(records[0].priority, static_cast<unsigned long>(NORMAL_PRIORITY_CLASS));
}

class DesktopIconsAgain : public OrniloTest {};

// With "Desktop" at 1, desktop icons that something else showed while the
// bar runs are hidden again by the next reload (any command rebuilds).
TEST_F(DesktopIconsAgain, ShownBySomethingElseHiddenAtTheNextReload)
{
    DesktopIconsWindow icons;
    writeSettingsLines(settingsWith({{"Desktop", "1"}}));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the start did not hide the icons";
    icons.show(true);
    ASSERT_TRUE(settle(bar));
    ASSERT_TRUE(icons.visible());
    ASSERT_TRUE(chooseRebuildingItem(bar, kItemSoundOff)) << "no reload";
    EXPECT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the reload left the icons shown";
}

class ModalBox : public OrniloTest {};

// The boxes the program shows while its windows are up: the refusal of a
// system entry for a taken slot, on the bar's own thread, and the crash
// report after a fault on another thread, while the bar's thread goes on.
// The start-up boxes (no language file, a screen too narrow) come before
// any window of the program exists, and a fault on the bar's own thread
// leaves that thread in the report, where it takes no input at all: no case
// of theirs has a window that could take input.
struct BoxCase {
    const char* name;
    const char* title;
    bool crash;  // the report's two boxes, after which the program ends
};

const BoxCase kBoxCases[] = {
    {"refusal box", "Fehler", false},
    {"crash report after a worker thread's fault", "errorbeschreibung", true},
};

// While the box is shown, the bar and the transparency window are
// disabled; a real click on a slot that holds a program, and a click and
// keys on the slider, do nothing: nothing starts, the slider, the bar's
// opacity and the settings file stay as they were. The refusal box once
// gone, a real click on the slot starts the program once: neither the
// click nor the slider's input made during the box came through late.
TEST_F(ModalBox, NoWindowOfTheProgramTakesInputWhileABoxIsShown)
{
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.name);
        LaunchLog log;
        TempFolder files("Ornilo Box");
        writeSettingsLines(settingsWith({{"transparenz", "100"}}));
        writeEntries({{"0", placeRecorder(files.path(), "Rechner.exe")}});
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(slideIn(bar));
        ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, 1, 0));  // the transparency window
        HWND dialog = program.waitForWindow("OrniloDialog", "Transparenz");
        ASSERT_NE(dialog, nullptr);
        HWND slider = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (slider = GetDlgItem(dialog, 8)) != nullptr; }, 5000));
        ASSERT_EQ(sliderPosition(slider), 100);
        POINT zero = slotCentre(bar, 0);
        if (c.crash) {
            ASSERT_TRUE(program.injectFault());
        } else {
            // "Arbeitsplatz", the first system entry, onto the taken slot 0.
            ASSERT_TRUE(chooseFromMenu(program, zero.x, zero.y, "Down Down Right Return", true));
        }
        HWND box = program.waitForBox(c.title);
        ASSERT_NE(box, nullptr) << "no box";
        EXPECT_FALSE(IsWindowEnabled(bar)) << "the bar takes input while the box is shown";
        EXPECT_FALSE(IsWindowEnabled(dialog)) << "the transparency window takes input while the box is shown";

        const std::vector<DWORD> threadsBefore = programThreads(program.pid());
        log.clear();
        WriteWatch settings(settingsFile());
        const BYTE alpha = barAlpha(bar);
        clickAt(zero.x, zero.y);
        RECT track = windowRect(slider);
        clickAt(track.right - 6, (track.top + track.bottom) / 2);  // the channel right of the thumb
        giveKeyboardTo(dialog);
        xdotool("key End");
        ASSERT_TRUE(waitForInputHandled(slider)) << "the program's thread took no paint after the input";
        std::string running;
        EXPECT_TRUE(waitForStartsToEnd(program.pid(), threadsBefore, 10000, &running)) << "still running: " << running;
        EXPECT_TRUE(log.records().empty()) << "the click during the box started " << log.records().front().program;
        EXPECT_EQ(sliderPosition(slider), 100) << "the slider moved during the box";
        EXPECT_EQ(barAlpha(bar), alpha) << "the bar's opacity changed during the box";
        EXPECT_FALSE(settings.written()) << "the settings file was written during the box";

        dismissBox(box);
        if (c.crash) {
            box = program.waitForBox("errorzeile");
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(IsWindowEnabled(bar)) << "the bar takes input during the second box";
            dismissBox(box);
            expectEndsWithZero(program);
            EXPECT_TRUE(waitForStartedProgramsToEnd(program.pid(), 10000, &running)) << "still running: " << running;
            EXPECT_TRUE(log.records().empty()) << "the click during the box started the program";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return program.box(c.title) == nullptr; }, 5000));
        // The program gives its windows back their input one after the
        // other once the box is gone, which a slow machine shows.
        EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(bar) && IsWindowEnabled(dialog); }, 5000))
            << "after the box the bar or the transparency window takes no input";
        const std::vector<DWORD> threadsAfter = programThreads(program.pid());
        clickAt(zero.x, zero.y);
        ASSERT_EQ(log.waitFor(1).size(), 1u) << "a click after the box started nothing";
        EXPECT_TRUE(waitForStartsToEnd(program.pid(), threadsAfter, 10000, &running)) << "still running: " << running;
        EXPECT_EQ(log.records().size(), 1u) << "the click made while the box was shown started the program";
        // What the slider had reported during the box would be handled by now.
        EXPECT_EQ(sliderPosition(slider), 100) << "the slider moved during the box";
        EXPECT_EQ(barAlpha(bar), alpha) << "the bar's opacity changed after the box";
        EXPECT_FALSE(settings.written()) << "the settings file was written after the box";
    }
}

}  // namespace
