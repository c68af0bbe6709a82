// Hostile files: the settings file, the entry list and the language file
// in every damaged or unusual form a user's machine can hold, each met by
// the real program. For each: no crash, no hang, the defaults (or the first
// 101 pairs) where nothing else can be read, a bar that goes on working,
// and the user's file never replaced.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "tests/wine/harness.h"
#include "tests/wine/unix_files.h"

using namespace harness;

namespace {

typedef std::vector<std::string> Lines;

std::string enciphered(const Lines& plain, const char* lineEnd = "\r\n")
{
    std::string out;
    for (const std::string& line : plain) {
        out += encipherLine(line) + lineEnd;
    }
    return out;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

const size_t kLongLine = 10 * 1024 * 1024;
const int kManyLines = 200000;

// A start on a clean profile, measured here and now (the median of three):
// a hostile file may take a few times that, no more, and so may a command.
DWORD normalStartMs()
{
    static DWORD measured = 0;
    if (measured) return measured;
    std::vector<DWORD> starts;
    for (int round = 0; round < 3; ++round) {
        endStrayPrograms();
        clearProfile();
        DWORD begin = GetTickCount();
        Program program;
        EXPECT_NE(program.waitForBar(), nullptr) << "no bar on a clean profile";
        starts.push_back(GetTickCount() - begin);
    }
    std::sort(starts.begin(), starts.end());
    measured = std::max<DWORD>(starts[1], 1);
    endStrayPrograms();
    clearProfile();
    return measured;
}

// The slowest legitimate case, a settings file of 200,000 lines, starts in
// about 5 normal starts here; 10 leaves room for a busy machine and still
// catches a start that takes seconds.
const DWORD kBudgetFactor = 10;

DWORD budgetMs()
{
    return kBudgetFactor * normalStartMs();
}

// Starts the program and waits for its bar within the budget; the time is
// a figure.
HWND startWithin(Program& program)
{
    DWORD begin = GetTickCount();
    HWND bar = program.waitForBar(budgetMs());
    DWORD spent = GetTickCount() - begin;
    std::printf("[ figures  ] start %lu ms (normal %lu ms, budget %lu ms)\n", spent, normalStartMs(), budgetMs());
    EXPECT_LE(spent, budgetMs()) << "the start took longer than " << kBudgetFactor << " normal starts";
    return bar;
}

// A command and its rebuild, within the budget; the time is a figure.
bool commandAndRebuild(HWND bar, int item)
{
    DWORD begin = GetTickCount();
    bool done = chooseRebuildingItem(bar, item, budgetMs());
    std::printf("[ figures  ] command %d and its rebuild %lu ms\n", item, GetTickCount() - begin);
    return done;
}

// Slot k shows a face: its picture is not the one every empty slot shares
// (slot 22, the last on a 1024-pixel screen, is kept empty).
bool hasFace(HWND bar, int slot)
{
    LRESULT picture = SendMessageA(GetDlgItem(bar, 100 + slot), BM_GETIMAGE, IMAGE_BITMAP, 0);
    LRESULT empty = SendMessageA(GetDlgItem(bar, 122), BM_GETIMAGE, IMAGE_BITMAP, 0);
    return picture && picture != empty;
}

std::string facesOf(HWND bar)
{
    std::string out;
    for (int slot = 0; slot < 22; ++slot) {
        if (hasFace(bar, slot)) out += std::to_string(slot) + " ";
    }
    return out;
}

bool isFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// How the file is made hostile beyond its bytes.
enum Form {
    Content,        // the bytes, in a file
    Folder,         // a folder in the file's place
    ReadOnly,       // the bytes, in a file nobody may change
    ProfileLocked,  // the bytes (no file when there are none) in a profile folder nobody may write
};

std::string withoutTrailingBackslash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// A case's file in its hostile form until the case ends, however it ends.
class HostileFile {
public:
    HostileFile(Form form, const std::string& path) : form_(form), path_(path) {}
    ~HostileFile()
    {
        if (form_ == Folder) RemoveDirectoryA(path_.c_str());
    }
    HostileFile(const HostileFile&) = delete;
    HostileFile& operator=(const HostileFile&) = delete;

    // Puts the bytes in place in the case's form and keeps what the file
    // then is, for unchanged().
    void make(const std::string& bytes)
    {
        if (form_ == Folder) {
            ASSERT_TRUE(CreateDirectoryA(path_.c_str(), nullptr));
        } else if (form_ != ProfileLocked || !bytes.empty()) {
            ASSERT_TRUE(writeWholeFile(path_, bytes));
        }
        if (form_ == ReadOnly || form_ == ProfileLocked) {
            std::string target = form_ == ReadOnly ? path_ : withoutTrailingBackslash(userProfileFolder());
            locked_.reset(new Immutable(target));
            ASSERT_TRUE(locked_->set()) << "cannot make " << target << " read-only";
        }
        before_ = now();
    }
    // Its bytes, or "<folder>" where a folder stands in its place.
    std::string now() const { return isFolder(path_) ? "<folder>" : fileBytes(path_); }
    // Whether it is as make() left it; told in sizes and the first byte that
    // differs, not in bytes (a case's file may be 10 MB long).
    ::testing::AssertionResult unchanged() const
    {
        const std::string bytes = now();
        if (bytes == before_) return ::testing::AssertionSuccess();
        size_t at = 0;
        while (at < bytes.size() && at < before_.size() && bytes[at] == before_[at]) ++at;
        return ::testing::AssertionFailure() << "now " << bytes.size() << " bytes, before " << before_.size()
                                             << "; the first difference at byte " << at;
    }

private:
    Form form_;
    std::string path_;
    std::unique_ptr<Immutable> locked_;
    std::string before_;
};

class HostileFiles : public OrniloTest {
protected:
    void SetUp() override
    {
        OrniloTest::SetUp();
        ASSERT_ON_SCREEN(1024, 768);
        // Root ignores permissions: read-only needs chattr, on ext2/3/4.
        ASSERT_TRUE(immutableFilesWork(userProfileFolder())) << "this file system cannot make files read-only for root";
        normalStartMs();
    }
    // A clean profile (with these settings, when given) but for the case's
    // file, made hostile.
    static void freshProfile(HostileFile& file, const std::string& bytes, const Lines& settings = Lines())
    {
        endStrayPrograms();
        clearProfile();
        RemoveDirectoryA(settingsFile().c_str());
        RemoveDirectoryA(entriesFile().c_str());
        if (!settings.empty()) writeSettingsLines(settings);
        file.make(bytes);
    }
    void TearDown() override
    {
        endStrayPrograms();
        RemoveDirectoryA(settingsFile().c_str());
        RemoveDirectoryA(entriesFile().c_str());
        OrniloTest::TearDown();
    }
};

// ---- the settings file -----------------------------------------------------

struct SettingsCase {
    const char* name;
    Form form;
    std::function<std::string()> bytes;
    bool readable;       // "sticky = 1" in it is read: the bar starts on top
    bool writable;       // a command's write reaches the file
    int keptLines;       // >= 0: deciphered lines that must survive a write
};

std::string settingsLines(int extra)
{
    Lines lines = {"transparenz = 0", "textur = 3", "sticky = 1", "sound = 0", "position = 0", "Sprache = Deutsch",
                   "Desktop = 0"};
    for (int n = 0; n < extra; ++n) lines.push_back("k" + std::to_string(n) + " = " + std::to_string(n));
    return enciphered(lines);
}

const SettingsCase kSettingsCases[] = {
    {"plain text", Content, [] { return std::string("textur = 3\r\nsticky = 1\r\n"); }, false, true, -1},
    {"random bytes", Content, [] { return randomBytes(4096, 1); }, false, true, -1},
    {"a 10 MB line", Content, [] { return std::string(kLongLine, '7') + "\r\n"; }, false, true, -1},
    {"200,000 lines", Content, [] { return settingsLines(kManyLines - 7); }, true, true, kManyLines},
    {"NUL bytes", Content,
     [] { return encipherLine("sticky = 1") + std::string("\0\0", 2) + encipherLine("textur = 3") +
                 std::string("\0\r\n\0", 4); }, true, true, 2},
    // (A first NUL byte, the mark of a copy in place cut short, makes a
    // damaged file, which the start sets aside: see damaged_files_test.cpp.)
    {"odd-length and lower-case hex", Content,
     [] { return lowerCase(encipherLine("sticky = 1")) + "\r\n" + encipherLine("textur = 3") + "F\r\n"; }, true,
     true, 2},
    {"CR-only line ends", Content, [] { return enciphered({"textur = 3", "sticky = 1"}, "\r"); }, true, true, 2},
    {"a folder", Folder, [] { return std::string(); }, false, false, -1},
    {"a read-only file", ReadOnly, [] { return settingsLines(0); }, true, false, -1},
    {"an unwritable profile folder", ProfileLocked, [] { return settingsLines(0); }, true, false, -1},
    {"no file in an unwritable profile folder", ProfileLocked, [] { return std::string(); }, false, false, -1},
};

TEST_F(HostileFiles, SettingsFile)
{
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(std::string("settings file: ") + c.name);
        HostileFile file(c.form, settingsFile());
        ASSERT_NO_FATAL_FAILURE(freshProfile(file, c.bytes()));

        Program program;
        HWND bar = startWithin(program);
        ASSERT_NE(bar, nullptr) << "no bar";
        EXPECT_EQ(isTopmost(bar), c.readable) << (c.readable ? "the settings were not read" : "not the defaults");
        EXPECT_EQ(windowRect(bar).top, 0);
        EXPECT_TRUE(file.unchanged()) << "starting changed the file";

        // Always on top flips from what was read: a write through the file.
        ASSERT_TRUE(commandAndRebuild(bar, 17)) << "no rebuild after the command";
        EXPECT_TRUE(program.running());
        bool nowOnTop = c.writable ? !c.readable : c.readable;
        EXPECT_TRUE(waitUntil([&] { return isTopmost(bar) == nowOnTop; }, 5000));
        EXPECT_FALSE(fileExists(settingsTemporaryFile()));
        if (!c.writable) {
            EXPECT_TRUE(file.unchanged()) << "a refused write changed the file";
        } else {
            EXPECT_EQ(settingValue("sticky"), c.readable ? "0" : "1");
            Lines lines;
            ASSERT_TRUE(readSettingsLines(lines));
            if (c.keptLines >= 0) {
                EXPECT_EQ(static_cast<int>(lines.size()), c.keptLines + (c.readable ? 0 : 1)) << "lines were lost";
                EXPECT_EQ(settingValue("textur"), "3");
            }
        }
    }
}

// ---- the entry list ---------------------------------------------------------

struct EntriesCase {
    const char* name;
    Form form;
    std::function<std::string()> bytes;
    const char* faces;  // slots that show a face, or nullptr: whatever the damage gives
};

// 100,000 pairs: the first 100 on slots no screen has, the 101st on slot 5,
// then slot 6 and later ones, which do not fit the table.
std::string manyPairs()
{
    Lines lines;
    for (int pair = 1; pair <= kManyLines / 2; ++pair) {
        int slot = pair <= 100 ? 1000 + pair : (pair == 101 ? 5 : 6 + pair % 10);
        lines.push_back(std::to_string(slot));
        lines.push_back("Papierkorb");
    }
    return enciphered(lines);
}

std::string longTarget()
{
    return enciphered({"5", "C:\\" + std::string(kLongLine / 2 - 10, 'a') + ".exe", "7", "Papierkorb"});
}

const EntriesCase kEntriesCases[] = {
    {"plain text", Content, [] { return std::string("3\r\nPapierkorb\r\n4\r\nC:\\Spiele\\Schach.exe\r\n"); }, nullptr},
    {"random bytes", Content, [] { return randomBytes(4096, 2); }, nullptr},
    {"a 10 MB line", Content, longTarget, "5 7 "},
    {"200,000 lines", Content, manyPairs, "5 "},
    {"NUL bytes", Content,
     [] { return encipherLine("3") + std::string("\0", 1) + encipherLine("Papierkorb") + "\r\n" + encipherLine("6") +
                 std::string("\0", 1) + encipherLine("Drucker"); },
     "3 6 "},
    {"odd-length and lower-case hex", Content,
     [] { return lowerCase(enciphered({"4", "Papierkorb"})) + encipherLine("6") + "A\r\n" + encipherLine("Drucker"); },
     "4 6 "},
    {"CR-only line ends", Content, [] { return enciphered({"2", "Papierkorb", "8", "Drucker"}, "\r"); }, "2 8 "},
    {"a folder", Folder, [] { return std::string(); }, ""},
    {"a read-only file", ReadOnly, [] { return enciphered({"3", "Papierkorb"}); }, "3 "},
    {"an unwritable profile folder", ProfileLocked, [] { return enciphered({"9", "Drucker"}); }, "9 "},
};

TEST_F(HostileFiles, EntryList)
{
    for (const EntriesCase& c : kEntriesCases) {
        SCOPED_TRACE(std::string("entry list: ") + c.name);
        HostileFile file(c.form, entriesFile());
        ASSERT_NO_FATAL_FAILURE(freshProfile(file, c.bytes(), settingsWith({})));

        Program program;
        HWND bar = startWithin(program);
        ASSERT_NE(bar, nullptr) << "no bar";
        if (c.faces) {
            EXPECT_EQ(facesOf(bar), c.faces);
        }
        ASSERT_TRUE(commandAndRebuild(bar, 5)) << "no rebuild after a texture command";
        EXPECT_TRUE(program.running());
        if (c.faces) {
            EXPECT_EQ(facesOf(bar), c.faces) << "after a reload";
        }
        EXPECT_TRUE(file.unchanged()) << "the entry list was changed";
        EXPECT_FALSE(fileExists(entriesTemporaryFile()));
    }
}

// ---- the language file ------------------------------------------------------

struct LanguageCase {
    const char* name;
    Form form;
    std::function<std::string()> bytes;
    bool starts;  // false: the missing-file box and exit 0
};

std::string manyLanguageLines()
{
    std::string text = "[english]\r\n";
    for (int n = 0; n < kManyLines; ++n) text += "x" + std::to_string(n) + " = filler\r\n";
    return text + "[german]\r\n1 = Texturen\r\n";
}

const LanguageCase kLanguageCases[] = {
    {"random bytes", Content, [] { return randomBytes(4096, 3); }, true},
    {"a 10 MB line", Content, [] { return "[german]\r\n1 = " + std::string(kLongLine, 'x') + "\r\n"; }, true},
    {"200,000 lines", Content, manyLanguageLines, true},
    {"NUL bytes", Content, [] { return std::string("[german]\r\n1 = Tex\0turen\r\n\0\0\r\n2 = W\0\r\n", 37); }, true},
    {"enciphered, odd-length and lower-case hex", Content,
     [] { return lowerCase(enciphered({"[german]", "1 = Texturen"})) + "A\r\n"; }, true},
    {"CR-only line ends", Content, [] { return std::string("[german]\r1 = Texturen\r2 = Wasser\r"); }, true},
    {"a folder", Folder, [] { return std::string(); }, false},
    {"a read-only file", ReadOnly, [] { return std::string("[german]\r\n1 = Texturen\r\n"); }, true},
};

TEST_F(HostileFiles, LanguageFile)
{
    for (const LanguageCase& c : kLanguageCases) {
        SCOPED_TRACE(std::string("language file: ") + c.name);
        endStrayPrograms();
        ProgramCopy copy(true);
        const std::string path = folderOf(copy.exe()) + "lang\\germ_eng.lang";
        ASSERT_TRUE(DeleteFileA(path.c_str()));
        HostileFile file(c.form, path);
        ASSERT_NO_FATAL_FAILURE(file.make(c.bytes()));

        Program program(copy.exe());
        if (!c.starts) {
            HWND box = program.waitForBox("Fehler");
            ASSERT_NE(box, nullptr) << "no box for a language file that cannot be read";
            dismissBox(box);
            DWORD code = 1234;
            EXPECT_TRUE(program.waitForExit(10000, &code));
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(file.now(), "<folder>");
            continue;
        }
        HWND bar = startWithin(program);
        ASSERT_NE(bar, nullptr) << "no bar";
        ASSERT_TRUE(commandAndRebuild(bar, 41)) << "no rebuild in English";
        ASSERT_TRUE(commandAndRebuild(bar, 40)) << "no rebuild in German";
        EXPECT_TRUE(program.running());
        EXPECT_TRUE(file.unchanged()) << "the language file was changed";
    }
}

}  // namespace
