// The store's file replace on Windows: a settings or entry list file held
// open by another program, a read-only one, one the file system refuses,
// and kills in the middle of writing any of them. The store runs in this
// process and, where it is killed, in the worker program.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "tests/wine/harness.h"
#include "tests/wine/replace_workload.h"
#include "tests/wine/unix_files.h"

using namespace harness;

namespace {

typedef std::vector<std::string> Lines;

bool markedMidCopy(const std::string& path)
{
    std::string bytes = fileBytes(path);
    return !bytes.empty() && bytes[0] == kInterruptedCopyMark;
}

Lines entryLines()
{
    EntryTable table;
    readEntries(table);
    Lines lines;
    for (int i = 0; i < table.count; ++i) {
        lines.push_back(table.slotText[i]);
        lines.push_back(table.target[i]);
    }
    return lines;
}

// Another program's handle on a file, with the sharing it grants.
class Holder {
public:
    Holder(const std::string& path, DWORD share)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot hold " << path;
    }
    ~Holder()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    HANDLE handle_;
};

// A file made read-only by its attribute, immutable, or both; undone on exit,
// the attribute once the file can be changed again.
class Refusal {
public:
    Refusal(const std::string& path, bool attribute, bool immutable)
        : attribute_(path, attribute), immutable_(path, immutable)
    {
    }
    bool immutable() const { return immutable_.set(); }

private:
    struct ReadOnlyAttribute {
        ReadOnlyAttribute(const std::string& path, bool set) : path(path)
        {
            if (set) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        ~ReadOnlyAttribute() { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }
        std::string path;
    } attribute_;
    Immutable immutable_;
};

class FileReplace : public OrniloTest {
protected:
    void SetUp() override
    {
        OrniloTest::SetUp();
        setProfileDirectory(userProfileFolder());
    }

    // Settings with "textur" = texture, and the list of entries.
    static void prepare(int texture, const Lines& entries)
    {
        DeleteFileA(settingsTemporaryFile().c_str());
        DeleteFileA(entriesTemporaryFile().c_str());
        writeSettingsLines(settingsWith({{"textur", std::to_string(texture)}}));
        ASSERT_TRUE(writeEncipheredLines(entriesFile(), entriesTemporaryFile(), entries));
    }
};

struct Case {
    const char* name;
    DWORD share;      // of another program's handle; ~0u: none
    bool attribute;   // read-only attribute
    bool immutable;   // refused by the file system
    bool written;
};

// Both profile files refused as a case says, until the end of the scope.
class RefusedFiles {
public:
    explicit RefusedFiles(const Case& c)
        : settings_(settingsFile(), c.attribute, c.immutable), entries_(entriesFile(), c.attribute, c.immutable)
    {
        if (c.share != ~0u) {
            settingsHolder_.reset(new Holder(settingsFile(), c.share));
            entriesHolder_.reset(new Holder(entriesFile(), c.share));
        }
        possible_ = !c.immutable || (settings_.immutable() && entries_.immutable());
        if (!possible_) ADD_FAILURE() << c.name << ": this file system refuses chattr +i, so the case cannot run";
    }
    // False (and the test failed) when the case needs chattr +i and the
    // file system refuses it.
    bool possible() const { return possible_; }

private:
    Refusal settings_, entries_;
    std::unique_ptr<Holder> settingsHolder_, entriesHolder_;
    bool possible_;
};

// Each case: 10 saves and 10 additions; the time per write is a figure.
TEST_F(FileReplace, HeldReadOnlyAndRefusedFiles)
{
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Case cases[] = {
        {"not held", ~0u, false, false, true},
        {"held, sharing reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, false, false, true},
        {"held, sharing everything", all, false, false, true},
        {"held, sharing reading only", FILE_SHARE_READ, false, false, false},
        {"read-only attribute", ~0u, true, false, false},
        {"read-only attribute, immutable", ~0u, true, true, false},
        {"immutable, no attribute", ~0u, false, true, false},
        {"read-only and held", FILE_SHARE_READ | FILE_SHARE_WRITE, true, false, false},
    };
    const int writes = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(0, {"1", "a"});
        const std::string settingsBefore = fileBytes(settingsFile());
        const std::string entriesBefore = fileBytes(entriesFile());
        double milliseconds = 0;
        {
            RefusedFiles refused(c);
            if (!refused.possible()) continue;
            LARGE_INTEGER frequency, begin, end;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&begin);
            for (int k = 1; k <= writes; ++k) {
                saveSetting("textur", k);
                appendEntry(k + 1, "b");
            }
            QueryPerformanceCounter(&end);
            milliseconds = double(end.QuadPart - begin.QuadPart) * 1000 / double(frequency.QuadPart) / (2 * writes);
            // Readable all along, and read as the program would.
            EXPECT_EQ(readSetting("textur", -1), c.written ? writes : 0);
            EXPECT_EQ(entryLines().size(), c.written ? 2u + 2 * writes : 2u);
        }
        if (!c.written) {
            EXPECT_EQ(fileBytes(settingsFile()), settingsBefore) << "a refused file was changed";
            EXPECT_EQ(fileBytes(entriesFile()), entriesBefore) << "a refused file was changed";
        }
        EXPECT_FALSE(markedMidCopy(settingsFile()));
        EXPECT_FALSE(markedMidCopy(entriesFile()));
        EXPECT_FALSE(fileExists(settingsTemporaryFile()));
        EXPECT_FALSE(fileExists(entriesTemporaryFile()));
        std::printf("[ figures  ] %s: %.1f ms per write\n", c.name, milliseconds);
    }
}

// A copy in place that a kill interrupted, and then a file that refuses the
// completion: the temporary file is the only whole copy and stays. Reads
// meanwhile see a damaged file (no entries, the default) and write nothing;
// the first read once the refusal is lifted completes the copy.
TEST_F(FileReplace, AMarkedFileKeepsItsTemporaryFileWhileItCannotBeCompleted)
{
    const Case cases[] = {
        {"read-only attribute", ~0u, true, false, false},
        {"immutable", ~0u, false, true, false},
        {"held, sharing reading only", FILE_SHARE_READ, false, false, false},
    };
    const Lines newEntries = {"1", "a", "2", "b"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(3, {"1", "a"});
        const std::string settingsOld = fileBytes(settingsFile()), entriesOld = fileBytes(entriesFile());
        prepare(5, newEntries);
        ASSERT_TRUE(CopyFileA(settingsFile().c_str(), settingsTemporaryFile().c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(entriesFile().c_str(), entriesTemporaryFile().c_str(), FALSE));
        const std::string settingsNew = fileBytes(settingsFile()), entriesNew = fileBytes(entriesFile());
        // Killed after the mark: the old content with its first byte zero.
        ASSERT_TRUE(writeWholeFile(settingsFile(), kInterruptedCopyMark + settingsOld.substr(1)));
        ASSERT_TRUE(writeWholeFile(entriesFile(), kInterruptedCopyMark + entriesOld.substr(1)));
        const std::string settingsMarked = fileBytes(settingsFile()), entriesMarked = fileBytes(entriesFile());
        {
            RefusedFiles refused(c);
            if (!refused.possible()) continue;
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(readSetting("textur", -1), -1);
                EXPECT_TRUE(entryLines().empty());
                saveSetting("sound", 1);
                appendEntry(7, "c");
            }
            EXPECT_EQ(fileBytes(settingsFile()), settingsMarked);
            EXPECT_EQ(fileBytes(entriesFile()), entriesMarked);
            EXPECT_EQ(fileBytes(settingsTemporaryFile()), settingsNew) << "the only whole copy is gone";
            EXPECT_EQ(fileBytes(entriesTemporaryFile()), entriesNew) << "the only whole copy is gone";
        }
        EXPECT_EQ(readSetting("textur", -1), 5);
        EXPECT_EQ(entryLines(), newEntries);
        EXPECT_EQ(fileBytes(settingsFile()), settingsNew);
        EXPECT_EQ(fileBytes(entriesFile()), entriesNew);
        EXPECT_FALSE(fileExists(settingsTemporaryFile()));
        EXPECT_FALSE(fileExists(entriesTemporaryFile()));
    }
}

// Every FlushFileBuffers of this process, with what the file held then.
struct Flush {
    std::string path;
    LONGLONG size;
    std::string entriesThen;  // the real entry list at that moment
};
std::vector<Flush> flushes;
BOOL(WINAPI* systemFlush)(HANDLE) = nullptr;

BOOL WINAPI recordFlush(HANDLE file)
{
    char name[MAX_PATH * 2] = "";
    GetFinalPathNameByHandleA(file, name, sizeof name, 0);
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    flushes.push_back(Flush{name, size.QuadPart, fileBytes(entriesFile())});
    return systemFlush(file);
}

}  // namespace

// The import slot through which this program calls FlushFileBuffers.
extern "C" BOOL(WINAPI* __imp_FlushFileBuffers)(HANDLE);

namespace {

// Points this program's calls of FlushFileBuffers at recordFlush for one test.
class FlushRecorder {
public:
    FlushRecorder()
    {
        flushes.clear();
        systemFlush = __imp_FlushFileBuffers;
        swap(recordFlush);
    }
    ~FlushRecorder() { swap(systemFlush); }
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

private:
    static void swap(BOOL(WINAPI* to)(HANDLE))
    {
        DWORD old = 0;
        VirtualProtect(&__imp_FlushFileBuffers, sizeof to, PAGE_READWRITE, &old);
        __imp_FlushFileBuffers = to;
        VirtualProtect(&__imp_FlushFileBuffers, sizeof to, old, &old);
    }
};

bool endsWithNoCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && lstrcmpiA(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

// A power cut right after the replace must find the new bytes on the disk:
// the temporary file is flushed, whole, before it replaces the list, both
// when it is renamed over it and when it is copied into a held file.
TEST_F(FileReplace, TheTemporaryFileIsFlushedBeforeItReplacesTheFile)
{
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held, sharing writing" : "not held");
        prepare(0, {"1", "a"});
        const std::string before = fileBytes(entriesFile());
        std::unique_ptr<Holder> holder;
        if (held) holder.reset(new Holder(entriesFile(), FILE_SHARE_READ | FILE_SHARE_WRITE));
        std::vector<Flush> seen;
        {
            FlushRecorder recorder;
            appendEntry(2, "b");
            seen = flushes;
        }
        const std::string after = fileBytes(entriesFile());
        ASSERT_NE(after, before);
        bool flushedFirst = false;
        for (const Flush& flush : seen)
            flushedFirst = flushedFirst || (endsWithNoCase(flush.path, "\\icons2.orni") &&
                                            flush.size == LONGLONG(after.size()) && flush.entriesThen == before);
        EXPECT_TRUE(flushedFirst) << seen.size() << " flushes, none of the whole temporary file before the replace";
    }
}

// The worker program, started on the profile folder with a progress record.
class Worker {
public:
    explicit Worker(const std::string& arguments)
    {
        static int serial = 0;
        mappingName_ = "ornilo-replace-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(workload::Progress),
                                      mappingName_.c_str());
        progress_ = static_cast<workload::Progress*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
        std::string exe = std::getenv("ORNILO_REPLACE_WORKER") ? std::getenv("ORNILO_REPLACE_WORKER") : "";
        if (!exe.empty() && exe[0] == '/') exe = "Z:" + exe;  // a Unix path
        for (char& c : exe)
            if (c == '/') c = '\\';
        // Without its last backslash, which would escape the closing quote.
        std::string folder = userProfileFolder();
        folder.pop_back();
        std::string line = "\"" + exe + "\" \"" + folder + "\" " + mappingName_ + " " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
        } else {
            ADD_FAILURE() << "cannot start " << line << " (error " << GetLastError() << ")";
        }
    }
    ~Worker()
    {
        kill();
        if (process_) CloseHandle(process_);
        UnmapViewOfFile(progress_);
        CloseHandle(mapping_);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    workload::Progress& progress() { return *progress_; }
    bool started() const { return process_ != nullptr; }
    DWORD waitForExit()
    {
        DWORD code = 1234;
        if (process_ && WaitForSingleObject(process_, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
        return code;
    }
    void kill()
    {
        if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, 5000);
        }
    }

private:
    std::string mappingName_;
    HANDLE mapping_ = nullptr;
    workload::Progress* progress_ = nullptr;
    HANDLE process_ = nullptr;
};

struct State {
    int texture;
    Lines entries;
    bool operator==(const State& other) const { return texture == other.texture && entries == other.entries; }
};

void PrintTo(const State& state, std::ostream* out)
{
    *out << "textur " << state.texture << ", " << state.entries.size() / 2 << " entries";
}

// What the next start would read; counts files caught in the middle of a
// copy in place (completed by that very read).
State readState(int& midCopy)
{
    midCopy += markedMidCopy(settingsFile());
    midCopy += markedMidCopy(entriesFile());
    return State{readSetting("textur", -1), entryLines()};
}

// Both files held by a reader that lets others write, as a C runtime
// reader does: every write goes the way of the copy in place.
TEST_F(FileReplace, HeldFilesStoppedAtEveryFileStep)
{
    const Lines entries4 = workload::entriesAfter(4);  // slots 2 and 4
    Lines withEight = entries4;
    storesteps::addPair(withEight, 8);
    struct Scenario {
        int operation;
        State after;
    } scenarios[] = {
        {5, State{5, entries4}},
        {8, State{3, withEight}},
    };
    const State before{3, entries4};
    int midCopy = 0;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE("operation " + std::to_string(s.operation));
        int steps = storesteps::stopAtEveryStep(before, s.after, 60, [&](int n, bool& stopped, State& now) {
            prepare(before.texture, before.entries);
            Holder settingsHolder(settingsFile(), FILE_SHARE_READ | FILE_SHARE_WRITE);
            Holder entriesHolder(entriesFile(), FILE_SHARE_READ | FILE_SHARE_WRITE);
            Worker worker("stop " + std::to_string(n) + " " + std::to_string(s.operation));
            ASSERT_TRUE(worker.started());
            DWORD code = worker.waitForExit();
            now = readState(midCopy);
            stopped = code != 0;
            if (stopped) {
                ASSERT_EQ(code, 42u);
            }
        });
        std::printf("[ figures  ] operation %d: %d file steps\n", s.operation, steps);
    }
    std::printf("[ figures  ] %d stops in the middle of a copy in place\n", midCopy);
    EXPECT_GT(midCopy, 0) << "no stop fell into a copy in place";
}

// Seeded: the same kill instants on every run.
TEST_F(FileReplace, HeldFilesKilledAtRandomInstants)
{
    std::mt19937 random(20240817);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int midCopy = 0;
    storesteps::KillFigures figures;
    storesteps::killAtRandomInstants(
        random, 5, 30, std::chrono::milliseconds(5000),
        [](int n) { return State{workload::textureAfter(n), workload::entriesAfter(n)}; },
        [&](int whole, int fraction, storesteps::KillPoint& seen, State& now) {
            prepare(0, {});
            Holder settingsHolder(settingsFile(), FILE_SHARE_READ | FILE_SHARE_WRITE);
            Holder entriesHolder(entriesFile(), FILE_SHARE_READ | FILE_SHARE_WRITE);
            Worker worker("loop");
            ASSERT_TRUE(worker.started());
            ASSERT_TRUE(waitUntil([&] { return worker.progress().finished >= whole; }, 10000));
            // A random point of the next operation, however fast this machine is.
            LARGE_INTEGER time, until;
            QueryPerformanceCounter(&until);
            until.QuadPart += frequency.QuadPart * worker.progress().lastMicroseconds * fraction / 1000 / 1000000;
            do QueryPerformanceCounter(&time);
            while (time.QuadPart < until.QuadPart);
            worker.kill();
            seen.started = worker.progress().started;
            seen.finished = worker.progress().finished;
            now = readState(midCopy);
        },
        figures);
    if (HasFatalFailure()) return;
    std::printf("[ figures  ] %d kills, %d during an operation, %d files caught mid-copy\n", figures.kills,
                figures.midOperation, midCopy);
    EXPECT_GT(figures.kills, 10);
}

}  // namespace
