// A kill at any instant must leave the settings and the entry list as they
// were before the operation or as it left them: never a default, garbage or
// a lost entry. Shown with real SIGKILLs at random instants, and by stopping
// a forked child at every file step through the store's step hook.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/entry_list.h"
#include "store/file_io.h"
#include "store/line_cipher.h"
#include "store/settings.h"
#include "test_folder.h"
#include "tests/common/store_steps.h"

namespace {

typedef std::vector<std::string> Lines;

// Shared with the forked child: the number of the operation it has begun
// and of the last one it finished.
struct Progress {
    std::atomic<int> started;
    std::atomic<int> finished;
    std::atomic<int> lastMicroseconds;  // duration of the last finished one
};

std::string settingsFile()
{
    return profileDirectory() + "ornisettings.ini";
}

std::string entryFile()
{
    return profileDirectory() + "icons.orni";
}

Progress* sharedProgress()
{
    void* memory = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : new (memory) Progress();
}

// ---- Settings: op k saves "textur" = k (k odd) or "Sprache" = "L<k>" (k even).

void settingsOperation(int k)
{
    if (k % 2)
        saveSetting("textur", k);
    else
        saveSetting("Sprache", "L" + std::to_string(k));
}

// The plain file after the first n operations on the first-run file.
std::string settingsAfter(int n)
{
    int texture = n % 2 ? n : n - 1;
    int language = n % 2 ? n - 1 : n;
    return "transparenz = 0\r\ntextur = " + std::to_string(texture > 0 ? texture : 0) +
           "\r\nsticky = 0\r\nsound = 0\r\nposition = 0\r\nSprache = " +
           (language > 0 ? "L" + std::to_string(language) : std::string("Deutsch")) + "\r\nDesktop = 0\r\n";
}

// ---- Entries: a fixed mix of every operation, with its model.

void entryOperation(int k)
{
    EntryTable table;
    if (k % 40 == 0)
        clearEntries(table);
    else if (k % 4 == 1 || k % 4 == 2)
        appendEntry(k, storesteps::target(k));
    else if (k % 4 == 3)
        removeEntries(k - 2);
    else if (!isSlotTaken(k - 2))  // present: it was added two steps before
        readEntries(table);
}

Lines entriesAfter(int n)
{
    Lines lines;
    for (int k = 1; k <= n; ++k) {
        if (k % 40 == 0) {
            lines.clear();
        } else if (k % 4 == 1 || k % 4 == 2) {
            storesteps::addPair(lines, k);
        } else if (k % 4 == 3) {
            storesteps::removePair(lines, k - 2);
        }
    }
    return lines;
}

Lines tableLines(const EntryTable& table)
{
    Lines lines;
    for (int i = 0; i < table.count; ++i) {
        lines.push_back(table.slotText[i]);
        lines.push_back(table.target[i]);
    }
    return lines;
}

void resetSettings()
{
    writeEnciphered(settingsFile(), splitLines(settingsAfter(0)));
}

class KillSafety : public TestFolder {
protected:
    // Forks a child that runs operation(1), operation(2), ... and kills it
    // once it has finished `wholeOperations`, at fraction / 1000 of the last
    // one's duration into the next (so the kills spread over the operation
    // however fast the machine is). Returns how far it got at the kill.
    storesteps::KillPoint runAndKill(void (*operation)(int), int wholeOperations, int fraction)
    {
        progress->started = 0;
        progress->finished = 0;
        progress->lastMicroseconds = 300;
        pid_t child = fork();
        if (child == 0) {
            for (int k = 1;; ++k) {
                progress->started = k;
                auto begin = std::chrono::steady_clock::now();
                operation(k);
                progress->lastMicroseconds = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count());
                progress->finished = k;
            }
        }
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return storesteps::KillPoint();
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (progress->finished < wholeOperations && std::chrono::steady_clock::now() < giveUp)
            usleep(10);
        usleep(static_cast<useconds_t>(static_cast<long long>(progress->lastMicroseconds) * fraction / 1000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Ended by the SIGKILL above, not by a crash of its own first.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended otherwise: "
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)));
        storesteps::KillPoint seen;
        seen.started = progress->started.load();
        seen.finished = progress->finished.load();
        return seen;
    }

    void SetUp() override
    {
        TestFolder::SetUp();
        progress = sharedProgress();
        ASSERT_NE(progress, nullptr);
    }

    void TearDown() override
    {
        munmap(progress, sizeof(Progress));
        TestFolder::TearDown();
    }

    Progress* progress = nullptr;
    std::mt19937 random{20240601};
};

// Bounded in count and in time; the figures are printed, not asserted.
const int kKills = 250;
const auto kTimeBudget = std::chrono::seconds(4);

TEST_F(KillSafety, SaveSettingKilledAtRandomInstants)
{
    storesteps::KillFigures figures;
    storesteps::killAtRandomInstants(
        random, 3, kKills, kTimeBudget, settingsAfter,
        [&](int whole, int fraction, storesteps::KillPoint& seen, std::string& now) {
            resetSettings();  // a temporary file left by the last kill stays
            seen = runAndKill(settingsOperation, whole, fraction);
            now = decipheredText(settingsFile());
            Settings loaded;
            loadSettings(loaded);
            EXPECT_EQ(loaded.hideDesktopIcons, 0);
            EXPECT_EQ(decipheredText(settingsFile()), now) << "a load after the kill rewrote the file";
        },
        figures);
    if (HasFatalFailure()) return;
    std::printf("[ figures  ] %d kills, %d during a save, %d after at least one save\n", figures.kills,
                figures.midOperation, figures.afterSome);
    EXPECT_GT(figures.afterSome, 0) << "no kill came late enough to test anything";
}

TEST_F(KillSafety, EntryOperationsKilledAtRandomInstants)
{
    storesteps::KillFigures figures;
    storesteps::killAtRandomInstants(
        random, 7, kKills, kTimeBudget, entriesAfter,
        [&](int whole, int fraction, storesteps::KillPoint& seen, Lines& now) {
            deleteFile(entryFile());
            seen = runAndKill(entryOperation, whole, fraction);
            EntryTable table;
            readEntries(table);
            now = tableLines(table);
            if (exists(entryFile())) {
                EXPECT_EQ(splitLines(decipheredText(entryFile())), now) << "unreadable or odd lines on disk";
            }
        },
        figures);
    if (HasFatalFailure()) return;
    std::printf("[ figures  ] %d kills, %d during an operation, %d after at least one\n", figures.kills,
                figures.midOperation, figures.afterSome);
    EXPECT_GT(figures.afterSome, 0) << "no kill came late enough to test anything";
}

void readOnlyOperation(int k)
{
    EntryTable table;
    readEntries(table);
    isSlotTaken(k % 7);
    removeEntries(999);
    Settings settings;
    reloadSettings(settings);
}

TEST_F(KillSafety, ReadsKilledAtRandomInstantsLeaveFilesByteForByte)
{
    resetSettings();
    writeEnciphered(entryFile(), {"1", "a", "2", "b"});
    typedef std::pair<std::string, std::string> Bytes;  // of the settings and of the entries
    const Bytes before(readBytes(settingsFile()), readBytes(entryFile()));
    storesteps::KillFigures figures;
    storesteps::killAtRandomInstants(
        random, 3, 60, kTimeBudget / 4, [&](int) { return before; },
        [&](int whole, int fraction, storesteps::KillPoint& seen, Bytes& now) {
            seen = runAndKill(readOnlyOperation, whole, fraction);
            now = Bytes(readBytes(settingsFile()), readBytes(entryFile()));
        },
        figures);
    if (HasFatalFailure()) return;
    std::printf("[ figures  ] %d kills, %d during a read\n", figures.kills, figures.midOperation);
}

// ---- Deterministic: stop at file step n, for every n.

int stepsLeft = 0;

void stopAtStep()
{
    if (--stepsLeft == 0)
        _exit(42);
}

struct Scenario {
    const char* name;
    void (*prepare)();
    void (*operation)();
    std::string (*state)();
    std::string before;
    std::string after;
};

std::string stateOf(const std::string& file)
{
    return exists(file) ? decipheredText(file) : "<none>";
}

std::string settingsState()
{
    return stateOf(settingsFile());
}

std::string entryState()
{
    return stateOf(entryFile());
}

void prepareNoSettings()
{
    deleteFile(settingsFile());
}

void prepareEntries()
{
    writeEnciphered(entryFile(), {"3", "Papierkorb", "0", "Drucker"});
}

void prepareNoEntries()
{
    deleteFile(entryFile());
}

// Runs the scenario in a child stopped at each file step in turn.
void runEveryStep(const Scenario& s)
{
    SCOPED_TRACE(s.name);
    int steps = storesteps::stopAtEveryStep(s.before, s.after, 100, [&](int n, bool& stopped, std::string& now) {
        s.prepare();
        // A stale temporary file from an earlier stop stays in place.
        ASSERT_EQ(s.state(), s.before);
        pid_t child = fork();
        if (child == 0) {
            stepsLeft = n;
            fileStepHook = stopAtStep;
            s.operation();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        stopped = WEXITSTATUS(status) != 0;
        if (stopped) {
            ASSERT_EQ(WEXITSTATUS(status), 42);
        }
        now = s.state();
    });
    if (steps < 0) {
        return;
    }
    std::printf("[ figures  ] %s: %d file steps\n", s.name, steps);
    if (s.before != s.after)
        EXPECT_GT(steps, 0) << "the operation passed no file step";
    else
        EXPECT_EQ(steps, 0) << "a read-only operation changed a file";
}

TEST_F(KillSafety, StoppedAtEveryFileStep)
{
    const std::string firstRun = settingsAfter(0);
    std::string textur5 = firstRun;
    textur5.replace(textur5.find("textur = 0"), 10, "textur = 5");
    const std::string pairs = "3\r\nPapierkorb\r\n0\r\nDrucker\r\n";

    const Scenario scenarios[] = {
        {"saveSetting", resetSettings, [] { saveSetting("textur", 5); }, settingsState, firstRun, textur5},
        {"loadSettings first run", prepareNoSettings, [] { Settings s; loadSettings(s); }, settingsState, "<none>", firstRun},
        {"loadSettings", resetSettings, [] { Settings s; loadSettings(s); }, settingsState, firstRun, firstRun},
        {"appendEntry", prepareEntries, [] { appendEntry(7, "C:\\x.exe"); }, entryState, pairs, pairs + "7\r\nC:\\x.exe\r\n"},
        {"appendEntry no file", prepareNoEntries, [] { appendEntry(7, "C:\\x.exe"); }, entryState, "<none>", "7\r\nC:\\x.exe\r\n"},
        {"removeEntries", prepareEntries, [] { removeEntries(3); }, entryState, pairs, "0\r\nDrucker\r\n"},
        {"clearEntries", prepareEntries, [] { EntryTable table; clearEntries(table); }, entryState, pairs, "<none>"},
        {"isSlotTaken no file", prepareNoEntries, [] { isSlotTaken(3); }, entryState, "<none>", ""},
        {"isSlotTaken", prepareEntries, [] { isSlotTaken(3); }, entryState, pairs, pairs},
        {"readEntries", prepareEntries, [] { EntryTable table; readEntries(table); }, entryState, pairs, pairs},
    };
    for (const Scenario& s : scenarios)
        runEveryStep(s);
}

TEST_F(KillSafety, StaleTemporaryFilesAfterAStopAreNeverCopiedOver)
{
    // Stop a save right after the temporary file was written and closed.
    resetSettings();
    writeEnciphered(entryFile(), {"1", "a"});
    for (void (*operation)() : {+[] { saveSetting("textur", 5); }, +[] { appendEntry(2, "b"); }}) {
        pid_t child = fork();
        if (child == 0) {
            stepsLeft = 3;
            fileStepHook = stopAtStep;
            operation();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 42);
    }
    ASSERT_TRUE(exists(path("ornisettings2.ini")));
    ASSERT_TRUE(exists(path("icons2.orni")));
    EXPECT_EQ(decipheredText(settingsFile()), settingsAfter(0));
    EXPECT_EQ(decipheredText(entryFile()), "1\r\na\r\n");

    // Reads never bring the leftovers in; the next write replaces them.
    Settings s;
    loadSettings(s);
    EXPECT_EQ(s.texture, 0);
    EntryTable table;
    readEntries(table);
    EXPECT_EQ(table.count, 1);
    EXPECT_FALSE(isSlotTaken(2));
    EXPECT_EQ(decipheredText(settingsFile()), settingsAfter(0));
    EXPECT_EQ(decipheredText(entryFile()), "1\r\na\r\n");

    // Even when the real file is gone, a leftover does not come back.
    clearEntries(table);
    readEntries(table);
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(exists(entryFile()));
    decipherInPlace(entryFile(), path("icons2.orni"));
    EXPECT_FALSE(exists(entryFile()));

    saveSetting("sound", 1);
    EXPECT_EQ(readSetting("textur", -1), 0);
    EXPECT_EQ(readSetting("sound", -1), 1);
    EXPECT_FALSE(exists(path("ornisettings2.ini")));
}

// On Windows a file held open by another program is written in place, with
// its first byte zero until the copy is complete; the temporary file holds
// the whole new content meanwhile. Every read completes such a copy first.
TEST_F(KillSafety, AnInterruptedCopyInPlaceIsCompletedByTheNextRead)
{
    const std::string oldBytes = readBytes((resetSettings(), settingsFile()));
    saveSetting("textur", 7);
    const std::string newBytes = readBytes(settingsFile());
    const Lines entryLines = {"3", "Papierkorb", "0", "Drucker"};
    writeEnciphered(entryFile(), entryLines);
    const std::string newEntries = readBytes(entryFile());
    const std::string oldEntries = readBytes((writeEnciphered(entryFile(), {"3", "Papierkorb"}), entryFile()));

    struct Kind {
        const char* name;
        std::string file, temporary, oldBytes, newBytes;
        bool (*readsNew)();
    } kinds[] = {
        {"settings", settingsFile(), path("ornisettings2.ini"), oldBytes, newBytes,
         [] { return readSetting("textur", -1) == 7; }},
        {"entries", entryFile(), path("icons2.orni"), oldEntries, newEntries,
         [] { EntryTable t; readEntries(t); return t.count == 2 && t.target[1] == "Drucker"; }},
        {"entries, slot test", entryFile(), path("icons2.orni"), oldEntries, newEntries,
         [] { return isSlotTaken(0); }},
    };
    for (const Kind& kind : kinds) {
        // Stopped after the mark, after the body, and on an empty new list.
        const std::string states[] = {std::string(1, '\0') + kind.oldBytes.substr(1),
                                      std::string(1, '\0') + kind.newBytes.substr(1), std::string(1, '\0')};
        for (const std::string& state : states) {
            SCOPED_TRACE(std::string(kind.name) + " " + testing::PrintToString(state.substr(0, 12)));
            writeBytes(kind.file, state);
            writeBytes(kind.temporary, kind.newBytes);
            EXPECT_TRUE(kind.readsNew());
            EXPECT_EQ(readBytes(kind.file), kind.newBytes);
            EXPECT_FALSE(exists(kind.temporary));
        }
        // Without its temporary file a marked file is not read, and a read
        // changes nothing.
        writeBytes(kind.file, std::string(1, '\0') + kind.oldBytes.substr(1));
        kind.readsNew();
        EXPECT_EQ(readBytes(kind.file), std::string(1, '\0') + kind.oldBytes.substr(1)) << kind.name;
    }
}

// A marked file whose temporary file is gone (or a file of zeros left by a
// power cut) holds no list to trust: its zero byte would shift every later
// pair. While the program runs it reads as damaged and nothing writes over
// it; the next start sets it aside and goes on as on a first start.
const struct {
    const char* name;
    std::string (*damage)(const std::string& bytes);
} kDamages[] = {
    {"marked", [](const std::string& bytes) { return std::string(1, '\0') + bytes.substr(1); }},
    {"zeros", [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }},
};

TEST_F(KillSafety, AMarkedFileWithoutItsTemporaryFileIsDamaged)
{
    writeEnciphered(entryFile(), {"5", "C:\\a.exe", "7", "C:\\b.exe", "9", "Papierkorb"});
    resetSettings();
    saveSetting("textur", 7);
    const std::string files[] = {entryFile(), settingsFile()};
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::string damaged[2];
        for (int k = 0; k < 2; ++k) {
            damaged[k] = damage.damage(readBytes(files[k]));
            writeBytes(files[k], damaged[k]);
        }
        EntryTable table;
        readEntries(table);
        EXPECT_EQ(table.count, 0);
        EXPECT_FALSE(isSlotTaken(7));
        appendEntry(3, "C:\\c.exe");
        removeEntries(5);
        Settings loaded;
        loaded.texture = 99;
        reloadSettings(loaded);
        EXPECT_EQ(loaded.texture, 99);
        EXPECT_EQ(readSetting("textur", -1), -1);
        saveSetting("sound", 1);
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(readBytes(files[k]), damaged[k]) << files[k] << " was written over";

        // Removing every entry writes a whole new list: none.
        clearEntries(table);
        EXPECT_FALSE(exists(entryFile()));
        appendEntry(3, "C:\\c.exe");
        readEntries(table);
        EXPECT_EQ(tableLines(table), (Lines{"3", "C:\\c.exe"}));
        writeEnciphered(entryFile(), {"5", "C:\\a.exe", "7", "C:\\b.exe", "9", "Papierkorb"});
        resetSettings();
        saveSetting("textur", 7);
    }
}

// Each start on a damaged file keeps its bytes under a name of its own,
// never over an earlier one, and then stores every change again.
TEST_F(KillSafety, AStartSetsADamagedFileAsideAndStoresChangesAgain)
{
    std::vector<std::string> keptEntries, keptSettings;
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        writeEnciphered(entryFile(), {"5", "C:\\a.exe", "9", "Papierkorb"});
        resetSettings();
        saveSetting("textur", 7);
        keptEntries.push_back(damage.damage(readBytes(entryFile())));
        keptSettings.push_back(damage.damage(readBytes(settingsFile())));
        writeBytes(entryFile(), keptEntries.back());
        writeBytes(settingsFile(), keptSettings.back());

        Settings loaded;
        loaded.texture = 99;
        loadSettings(loaded);
        EntryTable table;
        loadEntries(table);
        EXPECT_EQ(loaded.texture, 0);
        EXPECT_EQ(table.count, 0);
        Lines written;
        EXPECT_TRUE(readEncipheredLines(settingsFile(), written));
        EXPECT_EQ(written, splitLines(settingsAfter(0))) << "no first-run settings file";
        saveSetting("textur", 4);
        appendEntry(3, "C:\\c.exe");
        loadSettings(loaded);
        loadEntries(table);
        EXPECT_EQ(loaded.texture, 4);
        EXPECT_EQ(tableLines(table), (Lines{"3", "C:\\c.exe"}));
        for (size_t n = 0; n < keptEntries.size(); ++n) {
            EXPECT_EQ(readBytes(damagedCopyName(entryFile(), static_cast<int>(n) + 1)), keptEntries[n]);
            EXPECT_EQ(readBytes(damagedCopyName(settingsFile(), static_cast<int>(n) + 1)), keptSettings[n]);
        }
        EXPECT_FALSE(exists(damagedCopyName(entryFile(), static_cast<int>(keptEntries.size()) + 1)));
    }
    EXPECT_EQ(damagedCopyName(settingsFile(), 1), settingsFile() + ".damaged");
    EXPECT_EQ(damagedCopyName(settingsFile(), 2), settingsFile() + ".damaged2");

    // With its temporary file a marked file is an interrupted copy, which
    // the start completes: nothing is set aside.
    const std::string whole = readBytes(settingsFile());
    writeBytes(profileDirectory() + "ornisettings2.ini", whole);
    writeBytes(settingsFile(), std::string(1, '\0') + whole.substr(1));
    Settings loaded;
    loadSettings(loaded);
    EXPECT_EQ(loaded.texture, 4);
    EXPECT_EQ(readBytes(settingsFile()), whole);
    EXPECT_FALSE(exists(damagedCopyName(settingsFile(), 3)));
}

}  // namespace
