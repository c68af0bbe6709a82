// Names the ANSI code page cannot hold (Cyrillic, Greek and Hungarian
// letters together fit no single one): a profile folder of such a name,
// and such files, folders and shortcuts dropped with a real X drop.
#include "tests/wine/launcher_helpers.h"

#include <objbase.h>
#include <shlobj.h>

#include <cwctype>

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

// The full name of a file, as a shortcut's target names it, in full and
// in lower case: the same file whatever form the name was given in.
std::wstring longName(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = L"";
    if (GetLongPathNameW(path.c_str(), full, MAX_PATH) == 0) return L"(none: " + path + L")";
    std::wstring name = full;
    while (name.size() > 3 && name.back() == L'\\') name.pop_back();
    for (wchar_t& c : name) c = towlower(c);
    return name;
}

std::string printable(const std::wstring& text)
{
    char plain[MAX_PATH * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, plain, sizeof plain, nullptr, nullptr);
    return plain;
}

// The program unpacked into a folder the code page cannot hold, started
// by its full name as Explorer starts it: it finds its language file, and
// "Start with Windows" writes a shortcut that names the program and its
// folder (a name with '?' in it would start nothing).
TEST_F(CodePage, ProgramInAFolderOutsideTheCodePageStartsAndStartsWithWindows)
{
    TempFolder parent("Ornilo Entpackt");
    const std::wstring folder = wideText(parent.path()) + kForeign + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"lang").c_str(), nullptr));
    const std::wstring exe = folder + L"ornilo.exe";
    ASSERT_TRUE(CopyFileW(wideText(orniloExe()).c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wideText(orniloFolder() + "lang\\germ_eng.lang").c_str(),
                          (folder + L"lang\\germ_eng.lang").c_str(), FALSE));
    const std::string shortcut = startupFolder() + "\\Ornilo.lnk";
    ASSERT_FALSE(startupFolder().empty());
    DeleteFileA(shortcut.c_str());
    struct Tidy {
        std::string file;
        ~Tidy() { DeleteFileA(file.c_str()); }
    } tidy{shortcut};

    Program program(exe);
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr) << (program.box("Fehler") ? "refused: no language file" : "no bar");
    ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, 34, 0));
    ASSERT_TRUE(waitUntil([&] { return isFile(shortcut); }, 5000)) << "no " << shortcut;

    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&link))));
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
    ASSERT_TRUE(SUCCEEDED(persist->Load(wideText(shortcut).c_str(), STGM_READ)));
    wchar_t target[MAX_PATH] = L"", directory[MAX_PATH] = L"", icon[MAX_PATH] = L"";
    int index = -1;
    link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetWorkingDirectory(directory, MAX_PATH);
    link->GetIconLocation(icon, MAX_PATH, &index);
    persist->Release();
    link->Release();
    CoUninitialize();
    EXPECT_EQ(longName(target), longName(exe)) << printable(target);
    EXPECT_EQ(longName(directory), longName(folder)) << printable(directory);
    EXPECT_EQ(longName(icon), longName(exe)) << printable(icon);
}

}  // namespace
