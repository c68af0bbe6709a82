// How ornilo.exe starts and ends: the start-up refusals with their boxes,
// the single instance, the crash boxes and the orderly exits.
#include "tests/wine/launcher_helpers.h"

#include <psapi.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace harness;

namespace {

const char kErrorTitle[] = "Fehler";
const char kLanguageText[] = "Die Datei \xB4lang\\germ_eng.lang\xB4 fehlt das Programm wird beendet";
const char kResolutionText[] = "Ihre Aufl\xF6sung ist zu klein eingestellt - Minimum 1024x768";
const char kAccessViolationText[] =
    "An attemped read or write to/from an address to which that process isn't allowed";
const char kStackOverflowText[] =
    "Stack overflow.Can occur during errant recursion, or when a function creates a particularly large array on the stack.";

class Startup : public OrniloTest {};

// ---- the crash report ---------------------------------------------------

// Every way a fault comes, in the running program or in its code run by
// crash_probe.exe (tests/wine/crash_probe.cpp), gives both boxes and code 0.
struct CrashCase {
    const char* name;
    const char* probeArgument;   // run crash_probe.exe with it; null: ornilo.exe, faulted from outside
    bool (Program::*fault)();
    const char* text;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

class CrashReport : public OrniloTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashReport, ShowsBothBoxesAndEndsWithZero)
{
    ASSERT_ON_SCREEN(1024, 768);
    const CrashCase& c = GetParam();
    if (c.probeArgument) {
        const std::string probe = orniloFolder() + "crash_probe.exe";
        // The probe stands for the program: built for the same processor.
        DWORD probeType = 99, exeType = 98;
        ASSERT_TRUE(GetBinaryTypeA(probe.c_str(), &probeType)) << probe;
        ASSERT_TRUE(GetBinaryTypeA(orniloExe().c_str(), &exeType));
        ASSERT_EQ(probeType, exeType) << "crash_probe.exe and ornilo.exe are built for different processors";
        Program program(probe, c.probeArgument);
        ASSERT_TRUE(program.started());
        expectBoxAndDismiss(program, "errorbeschreibung", c.text, BoxIcon::None);
        expectBoxAndDismiss(program, "errorzeile", "-1", BoxIcon::None);
        expectEndsWithZero(program);
        return;
    }
    Program program;
    ASSERT_NE(program.waitForBar(), nullptr);
    ASSERT_TRUE((program.*c.fault)());
    expectBoxAndDismiss(program, "errorbeschreibung", c.text, BoxIcon::None);
    expectBoxAndDismiss(program, "errorzeile", "-1", BoxIcon::None);
    expectEndsWithZero(program);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashReport,
    ::testing::Values(CrashCase{"WorkerThreadFault", nullptr, &Program::injectFault, kAccessViolationText},
                      CrashCase{"WorkerThreadStackOverflow", nullptr, &Program::injectStackOverflow, kStackOverflowText},
                      CrashCase{"GuiThreadFault", nullptr, &Program::faultGuiThread, kAccessViolationText},
                      CrashCase{"GuiThreadStackOverflow", nullptr, &Program::overflowGuiThreadStack, kStackOverflowText},
                      CrashCase{"UncaughtCppExceptionOnGuiThread", "gui", nullptr, "UNKNOWN Error"},
                      CrashCase{"UncaughtCppExceptionOnWorkerThread", "worker", nullptr, "UNKNOWN Error"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// The ways out: a close request, menu item 0, and a fault on a worker thread.
void requestClose(Program&, HWND bar)
{
    ASSERT_TRUE(PostMessageA(bar, WM_CLOSE, 0, 0));
}

void chooseExit(Program&, HWND bar)
{
    ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, 0, 0));
}

void crash(Program& program, HWND)
{
    ASSERT_TRUE(program.injectFault());
    expectBoxAndDismiss(program, "errorbeschreibung", kAccessViolationText, BoxIcon::None);
    expectBoxAndDismiss(program, "errorzeile", "-1", BoxIcon::None);
}

struct ExitRequest {
    const char* name;
    void (*request)(Program& program, HWND bar);
};

class Exit : public OrniloTest, public ::testing::WithParamInterface<ExitRequest> {};

// Ends with code 0 and shows the desktop icons again, though "Desktop" = 1
// had them hidden.
TEST_P(Exit, EndsTheProgramWithZeroAndShowsTheDesktopIcons)
{
    ASSERT_ON_SCREEN(1024, 768);
    DesktopIconsWindow desktopIcons;
    ASSERT_NE(desktopIcons.window(), nullptr);
    writeSettingsLines(settingsWith({{"Desktop", "1"}}));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !desktopIcons.visible(); }, 5000)) << "icons not hidden";
    GetParam().request(program, bar);
    expectEndsWithZero(program);
    EXPECT_EQ(program.anyWindow(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return desktopIcons.visible(); }, 5000));
    // A fresh start works again: the instance lock ended with the process.
    Program again;
    EXPECT_NE(again.waitForBar(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Requests, Exit,
                         ::testing::Values(ExitRequest{"CloseRequest", requestClose},
                                           ExitRequest{"MenuExit", chooseExit},
                                           ExitRequest{"Fault", crash}),
                         [](const ::testing::TestParamInfo<ExitRequest>& info) {
                             return std::string(info.param.name);
                         });

// ---- refused starts leave the user's things alone ----------------------------

// The user's settings, which hide the desktop icons, and one entry.
void writeUserFiles()
{
    writeSettingsLines(settingsWith({{"Desktop", "1"}}));
    writeEntries({{"2", "Papierkorb"}});
}

// A profile file as a refused start found it: there, it must not be
// written; absent, it must not appear.
class UntouchedFile {
public:
    explicit UntouchedFile(const std::string& path) : path_(path), present_(fileExists(path))
    {
        if (present_) watch_.reset(new WriteWatch(path));
    }
    void check() const
    {
        if (present_)
            EXPECT_FALSE(watch_->written()) << "the refused start wrote " << path_;
        else
            EXPECT_FALSE(fileExists(path_)) << "the refused start made " << path_;
    }

private:
    std::string path_;
    bool present_;
    std::unique_ptr<WriteWatch> watch_;
};

enum RefusedExe {
    kOwnExe,                // the built ornilo.exe
    kCopyWithoutLanguage,   // a copy in another folder, without lang\germ_eng.lang
    kCopyInAnotherFolder,   // a copy in another folder, with it
};

// A start the program refuses: with its box (title "Fehler", a warning),
// or at once without any window.
struct Refusal {
    const char* name;
    int screenWidth;
    bool anotherCopyRuns;
    RefusedExe exe;
    const char* boxText;  // null: no window at all
};

const Refusal kRefusals[] = {
    {"MissingLanguageFile", 1024, false, kCopyWithoutLanguage, kLanguageText},
    {"MissingLanguageFileWhileAnotherCopyRuns", 1024, true, kCopyWithoutLanguage, kLanguageText},
    {"SecondCopy", 1024, true, kOwnExe, nullptr},
    // The instance rule is system-wide.
    {"SecondCopyInAnotherFolder", 1024, true, kCopyInAnotherFolder, nullptr},
    // Only the width counts: 1023 is refused, 1024 is enough whatever the
    // height (the 1024 x 600 screen of the bar tests).
    {"ScreenNarrowerThan1024", 1023, false, kOwnExe, kResolutionText},
};

// The refusals of the table that a screen this wide gives.
std::vector<Refusal> refusalsOn(int screenWidth)
{
    std::vector<Refusal> refusals;
    for (const Refusal& refusal : kRefusals)
        if (refusal.screenWidth == screenWidth) refusals.push_back(refusal);
    return refusals;
}

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedStart : public OrniloTest, public ::testing::WithParamInterface<Refusal> {
protected:
    // One refused start, on a first run or on the user's files (which
    // hide the desktop icons).
    void refuse(const Refusal& c, bool userFiles)
    {
        endStrayPrograms();
        clearProfile();
        if (userFiles) writeUserFiles();
        DesktopIconsWindow icons;
        ASSERT_NE(icons.window(), nullptr);
        std::unique_ptr<Program> first;
        if (c.anotherCopyRuns) {
            first.reset(new Program());
            ASSERT_NE(first->waitForBar(), nullptr);
            if (userFiles)
                ASSERT_TRUE(waitUntil([&] { return !icons.visible(); }, 5000)) << "the first copy did not hide the icons";
        }
        icons.show(false);
        std::unique_ptr<ProgramCopy> copy;
        if (c.exe != kOwnExe) copy.reset(new ProgramCopy(c.exe == kCopyInAnotherFolder));
        const UntouchedFile settings(settingsFile()), entries(entriesFile());

        Program refused(copy ? copy->exe() : orniloExe());
        if (c.boxText) {
            expectBoxAndDismiss(refused, kErrorTitle, c.boxText, BoxIcon::Warning);
            EXPECT_EQ(refused.bar(), nullptr);
        } else {
            std::string windowClass;
            HWND seen = nullptr;
            waitUntil([&] { return (seen = refused.anyWindow(&windowClass)) != nullptr || !refused.running(); },
                      10000);
            EXPECT_EQ(seen, nullptr) << "the refused start showed a window of class " << windowClass;
        }
        expectEndsWithZero(refused);
        settings.check();
        entries.check();
        if (userFiles) EXPECT_EQ(entryLines(), entryLinesOf({{"2", "Papierkorb"}}));
        Sleep(300);  // a late ShowWindow of the refused copy would have come by now
        EXPECT_FALSE(icons.visible()) << "the refused start showed the desktop icons";
        if (first) {
            EXPECT_TRUE(first->running()) << "the copy that ran first has ended";
            EXPECT_NE(first->bar(), nullptr);
        }
    }
};

// Ends with code 0 before anything in the profile is touched, and leaves
// the desktop icons and a copy that runs already alone.
TEST_P(RefusedStart, EndsWithZeroAndLeavesTheUsersThingsAlone)
{
    const Refusal& c = GetParam();
    ASSERT_ON_SCREEN(c.screenWidth, 768);
    for (bool userFiles : {false, true}) {
        SCOPED_TRACE(userFiles ? "on the user's files" : "on a first run");
        ASSERT_NO_FATAL_FAILURE(refuse(c, userFiles));
    }
}

const auto refusalName = [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Startup, RefusedStart, ::testing::ValuesIn(refusalsOn(1024)), refusalName);
INSTANTIATE_TEST_SUITE_P(NarrowScreen, RefusedStart, ::testing::ValuesIn(refusalsOn(1023)), refusalName);

// The names, in lower case, of the modules loaded in a process (of either
// bitness: a 32-bit program's own list is the one asked for).
std::set<std::string> loadedModules(DWORD pid)
{
    std::set<std::string> names;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return names;
    HMODULE modules[512];
    DWORD bytes = 0;
    if (EnumProcessModulesEx(process, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) {
        for (DWORD k = 0; k < bytes / sizeof(HMODULE) && k < 512; ++k) {
            char name[MAX_PATH] = "";
            if (!GetModuleBaseNameA(process, modules[k], name, MAX_PATH)) continue;
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            names.insert(lower);
        }
    }
    CloseHandle(process);
    return names;
}

// Up to its first idle a start with no entries needs neither the shell nor
// COM, the common controls or the sound library: they come at their first
// use (the Startup folder of the menu's mark is read from the registry).
TEST_F(Startup, FirstIdleLoadsNeitherTheShellNorComNorSound)
{
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(bar, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) << "no first idle";
    const std::set<std::string> modules = loadedModules(program.pid());
    std::string all;
    for (const std::string& name : modules) all += " " + name;
    ASSERT_TRUE(modules.count("user32.dll")) << "the modules of the program cannot be read:" << all;
    for (const char* library : {"shell32.dll", "ole32.dll", "comctl32.dll", "winmm.dll"})
        EXPECT_FALSE(modules.count(library)) << library << " is loaded at the first idle";
}

}  // namespace
