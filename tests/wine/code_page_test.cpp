// Names the ANSI code page cannot hold (Cyrillic, Greek and Hungarian
// letters together fit no single one): a profile folder of such a name,
// and such files, folders and shortcuts dropped with a real X drop.
#include "tests/wine/launcher_helpers.h"

#include "store/line_cipher.h"

using namespace harness;

namespace {

// "Пётр Ελένη ő"
const std::wstring kForeign = L"\u041F\u0451\u0442\u0440 \u0395\u03BB\u03AD\u03BD\u03B7 \u0151";

class CodePage : public OrniloTest {};

// The profile folder is named by USERPROFILE, as at a logon.
class ProfileFolderVariable {
public:
    explicit ProfileFolderVariable(const std::wstring& folder)
    {
        wchar_t old[MAX_PATH] = L"";
        had_ = GetEnvironmentVariableW(L"USERPROFILE", old, MAX_PATH) > 0;
        old_ = old;
        SetEnvironmentVariableW(L"USERPROFILE", folder.c_str());
    }
    ~ProfileFolderVariable() { SetEnvironmentVariableW(L"USERPROFILE", had_ ? old_.c_str() : nullptr); }

private:
    bool had_ = false;
    std::wstring old_;
};

bool wideFileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(CodePage, ProfileFolderOutsideTheCodePageKeepsSettingsAndEntries)
{
    ASSERT_FALSE(fitsCodePage(kForeign));
    TempFolder parent("Ornilo Profil");
    const std::wstring folder = wideText(parent.path()) + kForeign + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ProfileFolderVariable profile(folder);
    {
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(chooseRebuildingItem(bar, 17));  // always on top
        ASSERT_TRUE(slideIn(bar));
        POINT four = slotCentre(bar, 4);
        ASSERT_TRUE(chooseFromMenu(program, four.x, four.y, "Down Down Right Down Down Down Down Down Return", true));
        // Ended only once the entry is written: a kill would keep it from the file.
        const std::vector<std::string> written = {"4", "Drucker"};
        std::vector<std::string> lines;
        EXPECT_TRUE(waitUntil([&] {
            lines.clear();
            return wideFileExists(folder + L"icons.orni") &&
                   readEncipheredLines(shortPath(folder) + "icons.orni", lines) && lines == written;
        }, 5000)) << lines.size() << " lines in the entry list";
    }
    EXPECT_TRUE(wideFileExists(folder + L"ornisettings.ini"));
    EXPECT_FALSE(fileExists(settingsFile())) << "written to the usual profile folder";
    endStrayPrograms();

    Program again;
    HWND bar = again.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(isTopmost(bar)) << "the setting was not read back";
    std::vector<int> faced;
    EXPECT_TRUE(waitUntil([&] { return (faced = facedSlots(bar)) == std::vector<int>{4}; }, 5000))
        << "the entry was not read back: " << faced.size() << " faces";
}

// A short name's extension is in capitals; the stored one takes the letter
// case of the long name's.
std::string storedShortName(const std::wstring& path)
{
    std::string stored = shortPath(path);
    size_t dot = stored.find_last_of(".\\");
    if (dot != std::string::npos && stored[dot] == '.' && path.size() > 4 && path.compare(path.size() - 4, 4, L".exe") == 0)
        stored.replace(dot, std::string::npos, ".exe");
    return stored;
}

// A file, folder or shortcut target of such a name is stored under its
// short name, which starts it; what kind of thing it is, the long name
// says, and after a restart the program still shows as a program.
TEST_F(CodePage, DroppedNamesOutsideTheCodePageAreStoredByTheirShortNames)
{
    LaunchLog log;
    TempFolder files("Ornilo Namen");
    const std::wstring folder = wideText(files.path());
    const std::wstring program = folder + kForeign + L".exe";
    const std::wstring capitals = folder + kForeign + L" 2.EXE";
    const std::wstring subfolder = folder + kForeign + L" Ordner";
    const std::wstring shortcut = folder + kForeign + L".lnk";
    const std::string recorder = placeRecorder(files.path(), "recorder.exe");
    ASSERT_TRUE(CopyFileW(wideText(recorder).c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wideText(recorder).c_str(), capitals.c_str(), FALSE));
    ASSERT_TRUE(CreateDirectoryW(subfolder.c_str(), nullptr));
    writeShortcut(shortPath(folder) + "link.lnk", program, "", files.path());
    ASSERT_TRUE(MoveFileW((folder + L"link.lnk").c_str(), shortcut.c_str()));

    Program bar;
    HWND window = bar.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));
    const struct {
        const char* name;
        int slot;
        std::wstring file;
        std::wstring stored;
    } cases[] = {
        {"program", 0, program, program},
        {"folder", 1, subfolder, subfolder},
        {"shortcut to such a program", 2, shortcut, program},
        {"capital extension", 3, capitals, capitals},
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        POINT at = slotCentre(window, c.slot);
        ASSERT_EQ(dropFiles(at.x, at.y, {shortPath(c.file)}), "ok");
        expected.push_back({std::to_string(c.slot), storedShortName(c.stored)});
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
        EXPECT_EQ(entryLines(), entryLinesOf(expected));
    }
    clickSlot(window, 0);
    EXPECT_EQ(log.waitFor(1).size(), 1u) << "the stored program did not start";

    // Read back from the file: slots 0, 2 and 3 hold the same program, slot
    // 1 the folder, whose face a program must not get.
    endStrayPrograms();
    Program again;
    window = again.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));
    EXPECT_EQ(facedSlots(window), (std::vector<int>{0, 1, 2, 3}));
    // The screen shows the faces a moment after the bar is in place.
    waitUntil([&] { return slotPicture(window, 0) == slotPicture(window, 2); }, 5000);
    EXPECT_NE(slotPicture(window, 0), slotPicture(window, 1)) << "the program shows the folder face";
    EXPECT_EQ(slotPicture(window, 0), slotPicture(window, 2));
    EXPECT_EQ(slotPicture(window, 0), slotPicture(window, 3)) << "the program in capitals shows another face";
}

}  // namespace
