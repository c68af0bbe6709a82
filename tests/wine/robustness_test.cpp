// Faults from outside the program that must not freeze it or mislead the
// user: a fault while a lock the crash report needs is held, a shell whose
// "Program Manager" no longer answers, a network share that never answers,
// and an entry list that refuses a write while an entry is dropped or
// placed.
#include "tests/wine/launcher_helpers.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "store/file_io.h"
#include "tests/wine/unix_files.h"

using namespace harness;

namespace {

const char kShellLinkServer[] = "CLSID\\{00021401-0000-0000-C000-000000000046}\\InprocServer32";
const int kItemSoundOn = 15;
const int kItemSoundOff = 16;
const int kItemExit = 0;
const int kItemAutostart = 34;

std::string testFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return folderOf(path);
}

class CrashReport : public OrniloTest {};

// The shell link object's server is replaced by a shell extension whose
// start-up overflows its stack; "Start with Windows" creates that object,
// so the fault comes with the loader lock held and the report thread
// cannot even start. The process still ends, with code 0, and shows the
// desktop icons first.
TEST_F(CrashReport, UnderTheLoaderLockTheProcessStillEndsWithZero)
{
    ClassesValue server64(kShellLinkServer, testFolder() + "fault_attach64.dll");
    ClassesValue server32(std::string("Wow6432Node\\") + kShellLinkServer, testFolder() + "fault_attach32.dll");
    DesktopIconsWindow icons;
    writeSettingsLines(settingsWith({{"Desktop", "1"}}));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "icons not hidden";
    ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, kItemAutostart, 0));
    const DWORD chosen = GetTickCount();
    DWORD code = 1234;
    ASSERT_TRUE(program.waitForExit(30000, &code)) << "the crash report hangs";
    std::printf("[ figures  ] the process ended %lu ms after the choice\n", GetTickCount() - chosen);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(waitUntil([&] { return icons.visible(); }, 5000)) << "the desktop icons stay hidden";
    EXPECT_FALSE(fileExists(startupFolder() + "\\Ornilo.lnk"));
}

// The bound is for a report that shows no sign of life: a box waiting for
// the user keeps the report going for as long as the user takes.
TEST_F(CrashReport, ABoxWaitsForTheUserBeyondTheBound)
{
    Program program;
    ASSERT_NE(program.waitForBar(), nullptr);
    ASSERT_TRUE(program.injectFault());
    HWND box = program.waitForBox("errorbeschreibung");
    ASSERT_NE(box, nullptr);
    Sleep(8000);  // the report ends a silent report thread after 5 s
    EXPECT_TRUE(program.running()) << "the report ended while its box waited for the user";
    ASSERT_TRUE(IsWindow(box));
    dismissBox(box);
    box = program.waitForBox("errorzeile");
    ASSERT_NE(box, nullptr);
    dismissBox(box);
    DWORD code = 1234;
    EXPECT_TRUE(program.waitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

class HungShell : public OrniloTest {};

// The start and every reload hide or show the icons, the exit shows them:
// none of them waits for the shell (a start that waited would not take the
// command that reloads). Once the shell answers again it gets the requests
// in order, the exit's last. (Wine asks a window of another thread only
// when its visibility would change, so each way is tried.)
TEST_F(HungShell, NeitherTheReloadNorTheExitWaitsForIt)
{
    const struct {
        const char* name;
        bool visible;
        const char* desktop;
    } cases[] = {
        {"icons shown, hidden at the start", true, "1"},
        {"icons hidden, shown at the start", false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopIconsWindow icons(c.visible, true);
        ASSERT_NE(icons.window(), nullptr);
        writeSettingsLines(settingsWith({{"Desktop", c.desktop}}));
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(chooseRebuildingItem(bar, kItemSoundOff)) << "the start or the reload hangs on the shell";
        ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, kItemExit, 0));
        DWORD code = 1234;
        EXPECT_TRUE(program.waitForExit(10000, &code)) << "the exit hangs on the shell";
        EXPECT_EQ(code, 0u);
        icons.release();
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutA(icons.window(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
        EXPECT_TRUE(icons.visible()) << "the exit did not show the desktop icons";
    }
}

// The tools of the program's tool-tip windows: one per slot with a tip.
int toolTipCount(const Program& program)
{
    struct Search {
        DWORD pid;
        int count;
    } search{program.pid(), 0};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            Search* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            DWORD_PTR tools = 0;
            if (pid == s->pid && className(window) == "tooltips_class32" &&
                SendMessageTimeoutA(window, TTM_GETTOOLCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &tools))
                s->count += static_cast<int>(tools);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// "Drucker" from the system entry submenu, the second element of the menu.
const char kPlacePrinterKeys[] = "Down Down Right Down Down Down Down Down Return";

class UnstoredEntries : public OrniloTest {};

// The sound and the face come before the write; when the write is refused,
// the slot goes back to what the list holds before the turn ends.
TEST_F(UnstoredEntries, ADropAndASystemEntryTheListRefusesLeaveTheirSlotEmpty)
{
    TempFolder files("Ornilo Schreibschutz");
    const std::string program = placeRecorder(files.path(), "Rechner.exe");
    writeEntries({{"0", "Papierkorb"}});
    const std::string before = fileBytes(entriesFile());
    Immutable refusal(entriesFile());
    ASSERT_TRUE(refusal.set()) << "chattr +i does not work on the profile folder";
    Program bar;
    HWND window = bar.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));
    ASSERT_EQ(facedSlots(window), std::vector<int>{0});
    ASSERT_EQ(toolTipCount(bar), 1);

    POINT two = slotCentre(window, 2);
    ASSERT_EQ(dropFiles(two.x, two.y, {program}), "ok");
    ASSERT_TRUE(settle(window));
    EXPECT_EQ(facedSlots(window), std::vector<int>{0}) << "the dropped program looks stored";
    EXPECT_EQ(toolTipCount(bar), 1) << "the dropped program has a tool tip";

    POINT four = slotCentre(window, 4);
    ASSERT_TRUE(chooseFromMenu(bar, four.x, four.y, kPlacePrinterKeys, false));
    ASSERT_TRUE(settle(window));
    EXPECT_EQ(facedSlots(window), std::vector<int>{0}) << "the printers look stored";
    EXPECT_EQ(toolTipCount(bar), 1) << "the printers have a tool tip";

    EXPECT_EQ(fileBytes(entriesFile()), before);
    EXPECT_EQ(bar.box("Fehler"), nullptr);
}

// A share "\\\\ornilo-nas\\share" whose every file look waits until the share
// is stopped (tools/hung-share: a FUSE file system that reads no request).
class HungNetworkShare {
public:
    HungNetworkShare()
    {
        char name[MAX_PATH];
        GetTempFileNameA(tempFolder().c_str(), "hs", 0, name);
        const std::string answer = name;
        // The prefix's UNC names live under dosdevices/unc/server/share.
        std::string drive = unixPath("C:\\");  // .../dosdevices/c:/
        link_ = drive.substr(0, drive.size() - 3) + "unc/ornilo-nas/share";
        runUnix(tool() + " start " + singleQuoted(link_) + " >" + singleQuoted(unixPath(answer)) + " 2>&1");
        std::string text;
        readWholeFile(answer, text);
        DeleteFileA(answer.c_str());
        text.erase(text.find_last_not_of("\r\n") + 1);
        mounted_ = text.compare(0, 5, "/tmp/") == 0;
        reason_ = mounted_ ? "" : text.empty() ? "tools/hung-share gave no answer" : text;
    }
    ~HungNetworkShare() { stop(); }
    HungNetworkShare(const HungNetworkShare&) = delete;
    HungNetworkShare& operator=(const HungNetworkShare&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // Every look that waits fails at once from now on.
    void stop()
    {
        if (mounted_) runUnix(tool() + " stop " + singleQuoted(link_));
        mounted_ = false;
    }

private:
    static std::string tool() { return singleQuoted(environmentPath("ORNILO_HUNG_SHARE")); }
    bool mounted_ = false;
    std::string link_, reason_;
};

class HungShare : public OrniloTest {};

// A start and a reload with the same entries on this machine's own disk,
// timed in the same run as the hung share: the yardstick for its bounds.
struct NormalTimes {
    DWORD start = 0;
    DWORD reload = 0;
};

// The least time of a few reloads (menu item 16 rebuilds the bar): a reload
// that waits for a share waits every time, while this machine's hiccups do
// not come every time.
const int kTimedReloads = 3;

DWORD leastReloadTime(HWND window)
{
    DWORD least = INFINITE;
    for (int n = 0; n < kTimedReloads; ++n) {
        const DWORD started = GetTickCount();
        if (!chooseRebuildingItem(window, kItemSoundOff, 10000)) {
            ADD_FAILURE() << "reload " << n + 1 << " did not end within 10 s";
            return INFINITE;
        }
        least = std::min(least, GetTickCount() - started);
    }
    return least;
}

NormalTimes timeNormalStartAndReload(const std::vector<std::pair<std::string, std::string>>& entries)
{
    NormalTimes times;
    writeEntries(entries);
    const DWORD started = GetTickCount();
    Program bar;
    HWND window = bar.waitForBar();
    EXPECT_NE(window, nullptr) << "the bar does not start with local entries";
    if (!window) return times;
    times.start = GetTickCount() - started;
    times.reload = leastReloadTime(window);
    EXPECT_TRUE(PostMessageA(window, WM_COMMAND, kItemExit, 0));
    EXPECT_TRUE(bar.waitForExit(10000, nullptr));
    return times;
}

// A drive that does not answer may hold up a start once, for 300 ms; a
// reload after it finds the drive still unanswered and does not wait.
// Bounds: for the start twice the normal time (this machine is shared and
// its speed varies) plus twice the promised wait; six programs stand on the
// share, so that a start that waited 300 ms for each (1.8 s) exceeds it even
// on a slow run. For the reloads, the least of three: half again the normal least
// plus half the promised wait, which a reload that waits for the share
// again (all of the 300 ms, each time) exceeds.
const DWORD kPromisedWaitMs = 300;

// Programs on a share that never answers: the start, a reload and the
// launch of an entry elsewhere go on, each waiting for the share once at
// most, and the bar answers throughout.
TEST_F(HungShare, EntriesOnAShareThatNeverAnswersDoNotHoldUpTheBar)
{
    LaunchLog log;
    TempFolder files("Ornilo Netz");
    const std::string local = placeRecorder(files.path(), "Lokal.exe");
    const std::string folder = files.path() + "\\Ordner";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // Six programs, on this disk and then on the share (in its folder named
    // here), beside a folder there and a program that stays on this disk.
    const struct {
        const char* slot;
        const char* name;
        const char* shareFolder;
    } programs[] = {{"0", "Programm.exe", ""},         {"1", "Zweites.exe", "Werkzeuge\\"},
                    {"4", "Drittes.exe", ""},          {"5", "Viertes.exe", "Werkzeuge\\"},
                    {"6", "Fuenftes.exe", "Spiele\\"}, {"7", "Sechstes.exe", "Spiele\\"}};
    const std::string shareRoot = "\\\\ornilo-nas\\share\\";
    std::vector<std::pair<std::string, std::string>> onDisk = {{"2", folder}, {"3", local}};
    std::vector<std::pair<std::string, std::string>> onShare = {{"2", shareRoot + "Ordner"}, {"3", local}};
    for (const auto& p : programs) {
        onDisk.push_back({p.slot, placeRecorder(files.path(), p.name)});
        onShare.push_back({p.slot, shareRoot + p.shareFolder + p.name});
    }
    const NormalTimes normal = timeNormalStartAndReload(onDisk);
    ASSERT_GT(normal.start, 0u);
    HungNetworkShare share;
    ASSERT_TRUE(share.mounted()) << "no share that never answers: " << share.reason();
    writeEntries(onShare);
    const DWORD started = GetTickCount();
    Program bar;
    // A start that waited for the share would never show the bar.
    HWND window = bar.waitForBar(10000);
    ASSERT_NE(window, nullptr) << "the start waits for the share";
    const DWORD startTime = GetTickCount() - started;
    std::printf("[ figures  ] bar visible %lu ms after the start with seven entries on the hung share, "
                "%lu ms with them on the local disk\n",
                static_cast<unsigned long>(startTime), static_cast<unsigned long>(normal.start));
    EXPECT_LE(startTime, 2 * normal.start + 2 * kPromisedWaitMs) << "the start waits for the share more than once";
    EXPECT_EQ(facedSlots(window), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    const DWORD reloadTime = leastReloadTime(window);
    std::printf("[ figures  ] least of %d reloads %lu ms, %lu ms with the entries on the local disk\n", kTimedReloads,
                static_cast<unsigned long>(reloadTime), static_cast<unsigned long>(normal.reload));
    EXPECT_LE(reloadTime, normal.reload + normal.reload / 2 + kPromisedWaitMs / 2)
        << "the reload waits for the share again";
    clickSlot(window, 3);
    EXPECT_EQ(log.waitFor(1).size(), 1u) << "the local entry did not start";

    // Once the share fails at once, the program ends as ever.
    share.stop();
    ASSERT_TRUE(PostMessageA(window, WM_COMMAND, kItemExit, 0));
    DWORD code = 1234;
    EXPECT_TRUE(bar.waitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

// The user's Startup folder as "User Shell Folders" names it, set for one
// test and put back as it was.
class StartupFolderValue {
public:
    explicit StartupFolderValue(const std::string& folder)
    {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
            ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        char old[MAX_PATH * 2] = "";
        DWORD size = sizeof(old) - 1;
        had_ = RegQueryValueExA(key_, "Startup", nullptr, &type_, reinterpret_cast<BYTE*>(old), &size) ==
               ERROR_SUCCESS;
        old_ = old;
        set_ = RegSetValueExA(key_, "Startup", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                              static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS;
    }
    ~StartupFolderValue()
    {
        if (!key_) return;
        if (had_)
            RegSetValueExA(key_, "Startup", 0, type_, reinterpret_cast<const BYTE*>(old_.c_str()),
                           static_cast<DWORD>(old_.size() + 1));
        else
            RegDeleteValueA(key_, "Startup");
        RegCloseKey(key_);
    }
    bool set() const { return set_; }
    StartupFolderValue(const StartupFolderValue&) = delete;
    StartupFolderValue& operator=(const StartupFolderValue&) = delete;

private:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key_ = nullptr;
    bool had_ = false, set_ = false;
    DWORD type_ = REG_SZ;
    std::string old_;
};

// Sends the bar one message after another from a thread of its own and
// keeps the longest time the bar took to answer one (a message it never
// answered counts as the time it was waited for).
class AnswerWatch {
public:
    explicit AnswerWatch(HWND bar) : bar_(bar)
    {
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    }
    ~AnswerWatch() { finish(); }
    // The longest wait for an answer, in ms, once the watch has ended.
    DWORD finish()
    {
        if (thread_) {
            SetEvent(stop_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            CloseHandle(stop_);
            thread_ = nullptr;
        }
        return longest_;
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

private:
    static DWORD WINAPI watch(LPVOID parameter)
    {
        AnswerWatch* w = static_cast<AnswerWatch*>(parameter);
        while (WaitForSingleObject(w->stop_, 10) == WAIT_TIMEOUT) {
            LARGE_INTEGER frequency, before, after;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&before);
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(w->bar_, WM_NULL, 0, 0, SMTO_NORMAL, kGiveUpMs, &answer);
            QueryPerformanceCounter(&after);
            DWORD ms = static_cast<DWORD>((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart);
            if (ms > w->longest_) w->longest_ = ms;
        }
        return 0;
    }
    static const UINT kGiveUpMs = 3000;
    HWND bar_;
    HANDLE stop_ = nullptr, thread_ = nullptr;
    DWORD longest_ = 0;
};

// The bound for the bar's answers while the share hangs: 100 ms, or twice
// what the same steps took without the share on this machine in this run.
DWORD answerBound(DWORD withoutShareMs)
{
    return withoutShareMs * 2 > 100 ? withoutShareMs * 2 : 100;
}

// Menu commands that rebuild the bar and its menu, which looks for the
// "Start with Windows" shortcut each time; then a click on a local entry.
DWORD rebuildTwiceAndClick(HWND window, const LaunchLog& log, size_t launches)
{
    AnswerWatch watch(window);
    EXPECT_TRUE(chooseRebuildingItem(window, kItemSoundOff, 10000)) << "a menu command waits for the share";
    EXPECT_TRUE(chooseRebuildingItem(window, kItemSoundOn, 10000)) << "a menu command waits for the share";
    clickSlot(window, 0);
    EXPECT_EQ(log.waitFor(launches).size(), launches) << "the local entry did not start";
    return watch.finish();
}

// A Start menu redirected to a server out of reach: the start waits for it
// once, every later menu build not at all, and the bar starts its local
// entries meanwhile.
TEST_F(HungShare, AStartupFolderOnTheShareHoldsUpNoMenuCommand)
{
    LaunchLog log;
    TempFolder files("Ornilo Netz Start");
    writeEntries({{"0", placeRecorder(files.path(), "Lokal.exe")}});
    DWORD normal = 0;
    {
        Program bar;
        HWND window = bar.waitForBar();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(settle(window));
        normal = rebuildTwiceAndClick(window, log, 1);
        ASSERT_TRUE(PostMessageA(window, WM_COMMAND, kItemExit, 0));
        DWORD code = 1234;
        ASSERT_TRUE(bar.waitForExit(10000, &code));
    }
    HungNetworkShare share;
    ASSERT_TRUE(share.mounted()) << "no share that never answers: " << share.reason();
    StartupFolderValue startup("\\\\ornilo-nas\\share\\Startmen\xFC\\Autostart");
    ASSERT_TRUE(startup.set());
    Program bar;
    HWND window = bar.waitForBar(10000);
    ASSERT_NE(window, nullptr) << "the start waits for the Startup folder";
    ASSERT_TRUE(settle(window)) << "the start waits for the Startup folder";
    const DWORD longest = rebuildTwiceAndClick(window, log, 2);
    std::printf("[ figures  ] longest wait for an answer: %lu ms with the Startup folder on the hung share, "
                "%lu ms with it at home\n",
                static_cast<unsigned long>(longest), static_cast<unsigned long>(normal));
    EXPECT_LT(longest, answerBound(normal)) << "the bar stopped answering while the Startup folder hung";

    share.stop();
    ASSERT_TRUE(PostMessageA(window, WM_COMMAND, kItemExit, 0));
    DWORD code = 1234;
    EXPECT_TRUE(bar.waitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

// A click on an entry on the share starts nothing for now, but neither does
// it stop the bar: it answers, and a local entry clicked meanwhile starts.
TEST_F(HungShare, AClickOnAnEntryOnTheShareHoldsUpNothing)
{
    LaunchLog log;
    TempFolder files("Ornilo Netz Klick");
    HungNetworkShare share;
    ASSERT_TRUE(share.mounted()) << "no share that never answers: " << share.reason();
    writeEntries({{"0", placeRecorder(files.path(), "Lokal.exe")}, {"1", "\\\\ornilo-nas\\share\\Programm.exe"}});
    Program bar;
    HWND window = bar.waitForBar(10000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(settle(window));
    DWORD normal = 0;
    {
        AnswerWatch watch(window);
        clickSlot(window, 0);
        ASSERT_EQ(log.waitFor(1).size(), 1u) << "the local entry did not start";
        normal = watch.finish();
    }
    DWORD longest = 0;
    {
        AnswerWatch watch(window);
        clickSlot(window, 1);
        Sleep(500);
        clickSlot(window, 0);
        EXPECT_EQ(log.waitFor(2).size(), 2u) << "the local entry did not start while the share hung";
        Sleep(500);
        longest = watch.finish();
    }
    std::printf("[ figures  ] longest wait for an answer: %lu ms after a click on the hung share, "
                "%lu ms after a local click alone\n",
                static_cast<unsigned long>(longest), static_cast<unsigned long>(normal));
    EXPECT_LT(longest, answerBound(normal)) << "the bar stopped answering after a click on the hung share";

    share.stop();
    ASSERT_TRUE(PostMessageA(window, WM_COMMAND, kItemExit, 0));
    DWORD code = 1234;
    EXPECT_TRUE(bar.waitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
