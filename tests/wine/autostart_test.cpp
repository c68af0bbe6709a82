// Start with Windows: the shortcut the running program writes into the
// Startup folder, read back through the shell and byte by byte, and the
// mark of its menu item as the menu on the screen shows it.
#include "tests/wine/launcher_helpers.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <memory>

#include "store/file_io.h"

using namespace harness;

namespace {


std::string shortcutFile()
{
    return startupFolder() + "\\Ornilo.lnk";
}

// The fields of a shortcut, as the shell link object reads them back.
struct ShellFields {
    std::string target, arguments, workingDirectory, description, iconFile;
    int showCommand = -1, iconIndex = -1;
    WORD hotkey = 0xFFFF;
};

bool readThroughShell(const std::string& file, ShellFields& fields)
{
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* persist = nullptr;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<void**>(&link)));
    ok = ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    ok = ok && SUCCEEDED(persist->Load(wide, STGM_READ));
    if (ok) {
        char text[MAX_PATH];
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        fields.target = text;
        link->GetArguments(text, MAX_PATH);
        fields.arguments = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.workingDirectory = text;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
        link->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
        fields.iconFile = text;
        link->GetShowCmd(&fields.showCommand);
        link->GetHotkey(&fields.hotkey);
    }
    if (persist) persist->Release();
    if (link) link->Release();
    CoUninitialize();
    return ok;
}

// The same file read by its published layout, without the shell: the
// header fields, the local base path and the string data.
struct FileFields {
    DWORD linkFlags = 0;
    int iconIndex = -1, showCommand = -1, hotkey = -1;
    std::string localBasePath, name, workingDirectory, arguments, iconLocation;
};

DWORD read32(const std::string& bytes, size_t at)
{
    if (at + 4 > bytes.size()) return 0;
    return DWORD(BYTE(bytes[at])) | DWORD(BYTE(bytes[at + 1])) << 8 | DWORD(BYTE(bytes[at + 2])) << 16 |
           DWORD(BYTE(bytes[at + 3])) << 24;
}

WORD read16(const std::string& bytes, size_t at)
{
    if (at + 2 > bytes.size()) return 0;
    return WORD(BYTE(bytes[at]) | BYTE(bytes[at + 1]) << 8);
}

// One counted string of the string data; advances at past it.
std::string countedString(const std::string& bytes, size_t& at, bool unicode)
{
    size_t count = read16(bytes, at);
    at += 2;
    std::string text;
    for (size_t k = 0; k < count && at < bytes.size(); ++k) {
        text += static_cast<char>(unicode ? read16(bytes, at) : BYTE(bytes[at]));
        at += unicode ? 2 : 1;
    }
    // Wine counts the terminating zero too; the format does not.
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

::testing::AssertionResult parseShortcut(const std::string& bytes, FileFields& fields)
{
    const BYTE linkClsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    if (bytes.size() < 0x4C || read32(bytes, 0) != 0x4C || std::memcmp(bytes.data() + 4, linkClsid, 16) != 0)
        return ::testing::AssertionFailure() << "no shell link header (" << bytes.size() << " bytes)";
    fields.linkFlags = read32(bytes, 0x14);
    fields.iconIndex = static_cast<int>(read32(bytes, 0x38));
    fields.showCommand = static_cast<int>(read32(bytes, 0x3C));
    fields.hotkey = read16(bytes, 0x40);
    size_t at = 0x4C;
    if (fields.linkFlags & 0x01) at += 2 + read16(bytes, at);  // the item identifier list
    if (fields.linkFlags & 0x02) {                               // the link info
        size_t info = at;
        DWORD infoFlags = read32(bytes, info + 8);
        if (infoFlags & 0x01) {
            for (size_t k = info + read32(bytes, info + 16); k < bytes.size() && bytes[k]; ++k)
                fields.localBasePath += bytes[k];
            for (size_t k = info + read32(bytes, info + 24); k < bytes.size() && bytes[k]; ++k)
                fields.localBasePath += bytes[k];
        }
        at += read32(bytes, info);
    }
    bool unicode = (fields.linkFlags & 0x80) != 0;
    if (fields.linkFlags & 0x04) fields.name = countedString(bytes, at, unicode);
    if (fields.linkFlags & 0x08) countedString(bytes, at, unicode);  // relative path
    if (fields.linkFlags & 0x10) fields.workingDirectory = countedString(bytes, at, unicode);
    if (fields.linkFlags & 0x20) fields.arguments = countedString(bytes, at, unicode);
    if (fields.linkFlags & 0x40) fields.iconLocation = countedString(bytes, at, unicode);
    if (at > bytes.size()) return ::testing::AssertionFailure() << "the string data runs past the end";
    return ::testing::AssertionSuccess();
}

// Where Windows 8 and later note a Startup-folder shortcut switched on or
// off (Task Manager, Settings): written here into the prefix's registry as
// Windows writes it, a first byte and the time of the change.
const char kApprovedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

void noteStartupChoice(const char* name, BYTE firstByte)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kApprovedKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    BYTE data[12] = {firstByte, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0x01};
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, data, sizeof(data)), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The first byte of the note, -1 when there is none.
int startupChoice(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kApprovedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -1;
    BYTE data[64] = {};
    DWORD size = sizeof(data);
    LONG read = RegQueryValueExA(key, name, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && size > 0 ? data[0] : -1;
}

class Autostart : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_FALSE(startupFolder().empty()) << "no Startup folder in the test prefix";
        DeleteFileA(shortcutFile().c_str());
        RemoveDirectoryA(shortcutFile().c_str());
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        DeleteFileA(shortcutFile().c_str());
        RemoveDirectoryA(shortcutFile().c_str());
        // Plain Wine has no such notes: none is left for the next test.
        RegDeleteKeyA(HKEY_CURRENT_USER, kApprovedKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved");
    }
    void start() { ProgramTest::start({}); }
    // Later reads of the menu come after the command: a posted message
    // is handled before the right click that opens the menu.
    void choose(WPARAM item) { ASSERT_TRUE(PostMessageA(bar_, WM_COMMAND, item, 0)); }
    bool marked() { return menuMarkOfItem(*program_, bar_, 10, true); }  // "Autostart", item 34 inside
    // The file is there while the program still writes it (and holds it
    // open, which a slow machine shows): written once the program has
    // finished the command and answers again.
    bool shortcutWritten() { return waitUntil([] { return isFile(shortcutFile()); }, 5000) && settle(bar_); }
};

// On writes every field of the shortcut; off deletes exactly that file.
TEST_F(Autostart, OnWritesTheShortcutAndOffDeletesExactlyIt)
{
    const std::string neighbours[] = {startupFolder() + "\\Other.lnk", startupFolder() + "\\Ornilo.lnk.bak"};
    for (const std::string& file : neighbours) ASSERT_TRUE(writeWholeFile(file, "keep"));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(marked());

    choose(34);
    ASSERT_TRUE(shortcutWritten()) << "no " << shortcutFile();
    EXPECT_TRUE(marked());
    const std::string exe = orniloExe();
    const std::string folder = orniloFolder();

    ShellFields shell;
    ASSERT_TRUE(readThroughShell(shortcutFile(), shell));
    EXPECT_STRCASEEQ(shell.target.c_str(), exe.c_str());
    EXPECT_EQ(shell.arguments, "systray");
    EXPECT_STRCASEEQ(shell.workingDirectory.c_str(), folder.c_str());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(shell.description, "Ornilo");
    EXPECT_EQ(shell.showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(shell.hotkey, 0);
    EXPECT_STRCASEEQ(shell.iconFile.c_str(), exe.c_str());
    EXPECT_EQ(shell.iconIndex, 0);

    std::string bytes;
    ASSERT_TRUE(readWholeFile(shortcutFile(), bytes));
    FileFields raw;
    ASSERT_TRUE(parseShortcut(bytes, raw));
    EXPECT_EQ(raw.showCommand, 1);
    EXPECT_EQ(raw.hotkey, 0);
    EXPECT_EQ(raw.iconIndex, 0);
    EXPECT_STRCASEEQ(raw.localBasePath.c_str(), exe.c_str());
    EXPECT_EQ(raw.arguments, "systray");
    EXPECT_STRCASEEQ(raw.workingDirectory.c_str(), folder.c_str());
    EXPECT_EQ(raw.name, "Ornilo");
    EXPECT_STRCASEEQ(raw.iconLocation.c_str(), exe.c_str());

    chooseRebuilding(16);  // sound off: the rebuilt menu marks the item from the file
    EXPECT_TRUE(marked());
    choose(34);
    EXPECT_TRUE(waitUntil([] { return !isFile(shortcutFile()); }, 5000)) << "the shortcut is still there";
    for (const std::string& file : neighbours) {
        EXPECT_TRUE(isFile(file)) << file << " was deleted too";
        DeleteFileA(file.c_str());
    }
    EXPECT_FALSE(marked());
}

// The mark shows the last choice until the next rebuild reads the folder.
TEST_F(Autostart, ShortcutDeletedByHandKeepsTheMarkUntilTheNextReload)
{
    ASSERT_NO_FATAL_FAILURE(start());
    choose(34);
    ASSERT_TRUE(shortcutWritten());
    ASSERT_TRUE(DeleteFileA(shortcutFile().c_str()));
    EXPECT_TRUE(marked()) << "the mark went before a reload";
    // The next choice is "off": it removes the mark and writes nothing.
    choose(34);
    EXPECT_FALSE(marked());
    EXPECT_FALSE(isFile(shortcutFile()));

    choose(34);
    ASSERT_TRUE(shortcutWritten());
    ASSERT_TRUE(DeleteFileA(shortcutFile().c_str()));
    chooseRebuilding(16);  // sound off: a command that rebuilds the bar and its menu
    EXPECT_FALSE(marked()) << "the rebuilt menu still marks a missing shortcut";
}

// Switched off by Windows, the shortcut stays but starts nothing: the item
// is unmarked, and turning it on removes Windows' "off" for Ornilo.lnk
// alone. Windows' "on" (2) changes nothing; turning off is as ever.
TEST_F(Autostart, OffInWindowsUnmarksTheItemAndTurningOnRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    choose(34);
    ASSERT_TRUE(shortcutWritten()) << "no " << shortcutFile();
    noteStartupChoice("Ornilo.lnk", 2);
    chooseRebuilding(16);
    EXPECT_TRUE(marked()) << "switched on in Windows, yet unmarked";

    noteStartupChoice("Ornilo.lnk", 3);
    noteStartupChoice("Other.lnk", 3);
    chooseRebuilding(15);  // sound on: the rebuilt menu reads the note
    EXPECT_FALSE(marked()) << "switched off in Windows, yet marked";
    EXPECT_TRUE(isFile(shortcutFile()));

    choose(34);  // unmarked: turning it on
    EXPECT_TRUE(waitUntil([] { return startupChoice("Ornilo.lnk") == -1; }, 5000))
        << "Windows' off is still there: " << startupChoice("Ornilo.lnk");
    EXPECT_TRUE(isFile(shortcutFile()));
    EXPECT_EQ(startupChoice("Other.lnk"), 3) << "another shortcut's note was touched";
    chooseRebuilding(16);
    EXPECT_TRUE(marked());

    // On again in Windows' eyes, then off from the menu: the file goes,
    // the note is Windows' own and stays.
    noteStartupChoice("Ornilo.lnk", 2);
    choose(34);
    EXPECT_TRUE(waitUntil([] { return !isFile(shortcutFile()); }, 5000)) << "the shortcut is still there";
    EXPECT_EQ(startupChoice("Ornilo.lnk"), 2);
    chooseRebuilding(15);
    EXPECT_FALSE(marked());
}

// What a start shows: where the bar is parked, which slots hold a face,
// and the tool tip of slot 2.
struct StartView {
    RECT place{};
    std::vector<int> faced;
    std::string tip;
};

StartView viewOf(const Program& program, HWND bar)
{
    StartView view;
    view.place = windowRect(bar);
    view.faced = facedSlots(bar);
    program.toolTip(GetDlgItem(bar, 102), view.tip);
    return view;
}

// A start through the shortcut, as the logon starts it (its target, its
// argument, its working directory), is like any other start: the bar is
// parked where the settings put it, shows the entries and writes neither
// file.
TEST_F(Autostart, StartThroughTheShortcutIsLikeAnyStart)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    writeEntries({{"2", "Papierkorb"}});
    ASSERT_NO_FATAL_FAILURE(ProgramTest::start({{"position", "1"}}));  // bottom edge: the file is read
    const StartView plain = viewOf(*program_, bar_);
    EXPECT_EQ(plain.place.left, width - 20);
    EXPECT_EQ(plain.place.top, height - 46);
    EXPECT_EQ(plain.faced, std::vector<int>{2});
    EXPECT_EQ(plain.tip, "Papierkorb");
    choose(34);
    ASSERT_TRUE(shortcutWritten()) << "no " << shortcutFile();
    ASSERT_TRUE(PostMessageA(bar_, WM_COMMAND, 0, 0));  // exit
    expectEndsWithZero(*program_);
    program_.reset();

    ShellFields shell;
    ASSERT_TRUE(readThroughShell(shortcutFile(), shell));
    ASSERT_EQ(shell.arguments, "systray");
    WriteWatch settings(settingsFile()), entries(entriesFile());
    Program logon(shell.target, shell.arguments, shell.workingDirectory);
    HWND bar = logon.waitForBar();
    ASSERT_NE(bar, nullptr) << "no bar after a start through the shortcut";
    ASSERT_TRUE(waitUntil([&] { return viewOf(logon, bar).faced == plain.faced; }, 5000));
    const StartView through = viewOf(logon, bar);
    EXPECT_EQ(through.place.left, plain.place.left);
    EXPECT_EQ(through.place.top, plain.place.top);
    EXPECT_EQ(through.place.right, plain.place.right);
    EXPECT_EQ(through.place.bottom, plain.place.bottom);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(through.faced, plain.faced);
    EXPECT_EQ(through.tip, plain.tip);
    EXPECT_TRUE(menuMarkOfItem(logon, bar, 10, true)) << "the shortcut is there, yet item 34 is unmarked";
    EXPECT_FALSE(settings.written()) << "the start through the shortcut wrote the settings file";
    EXPECT_FALSE(entries.written()) << "the start through the shortcut wrote the entry list";
    EXPECT_EQ(settingValue("position"), "1");
    ASSERT_TRUE(PostMessageA(bar, WM_COMMAND, 0, 0));
    expectEndsWithZero(logon);
}

// Moved after the shortcut was written (the exe and its lang folder copied
// elsewhere): the mark stays, since the file is still there, and the
// shortcut still names the old place until the item is chosen off and on.
TEST_F(Autostart, MovedProgramKeepsTheMarkAndOffAndOnPointsAtTheNewPlace)
{
    ASSERT_NO_FATAL_FAILURE(start());
    choose(34);
    ASSERT_TRUE(shortcutWritten()) << "no " << shortcutFile();
    ASSERT_TRUE(PostMessageA(bar_, WM_COMMAND, 0, 0));  // exit
    expectEndsWithZero(*program_);
    program_.reset();

    ProgramCopy moved(true);
    program_.reset(new Program(moved.exe()));
    bar_ = program_->waitForBar();
    ASSERT_NE(bar_, nullptr) << "the moved program shows no bar";
    EXPECT_TRUE(marked()) << "the moved program does not mark item 34";
    ShellFields old;
    ASSERT_TRUE(readThroughShell(shortcutFile(), old));
    EXPECT_STRCASEEQ(old.target.c_str(), orniloExe().c_str()) << "the start alone rewrote the shortcut";

    choose(34);
    ASSERT_TRUE(waitUntil([] { return !isFile(shortcutFile()); }, 5000)) << "off left the shortcut";
    choose(34);
    ASSERT_TRUE(shortcutWritten()) << "on wrote no shortcut";
    EXPECT_TRUE(marked());
    ShellFields shell;
    ASSERT_TRUE(readThroughShell(shortcutFile(), shell));
    EXPECT_STRCASEEQ(shell.target.c_str(), moved.exe().c_str());
    EXPECT_STRCASEEQ(shell.workingDirectory.c_str(), folderOf(moved.exe()).c_str());
    EXPECT_STRCASEEQ(shell.iconFile.c_str(), moved.exe().c_str());
    EXPECT_EQ(shell.arguments, "systray");
    program_.reset();  // before its folder goes
}

TEST_F(Autostart, FolderNamedLikeTheShortcutIsNotTheShortcut)
{
    ASSERT_TRUE(CreateDirectoryA(shortcutFile().c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(marked());
    DWORD attributes = GetFileAttributesA(shortcutFile().c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

// Without a Startup folder the shortcut would land at the root of the
// current drive: nothing is written anywhere and the item stays unmarked.
TEST_F(Autostart, WithoutAStartupFolderNothingIsWritten)
{
    const std::string folder = startupFolder();
    const std::string moved = folder + ".away";
    RemoveDirectoryA(moved.c_str());
    ASSERT_TRUE(MoveFileA(folder.c_str(), moved.c_str()));
    struct Restore {
        std::string from, to;
        ~Restore() { MoveFileA(from.c_str(), to.c_str()); }
    } restore{moved, folder};

    const std::string stray[] = {"Z:\\Ornilo.lnk", "C:\\Ornilo.lnk", orniloFolder() + "Ornilo.lnk"};
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(marked());
    choose(34);
    EXPECT_FALSE(marked());
    for (const std::string& file : stray) {
        EXPECT_FALSE(fileExists(file)) << file;
        DeleteFileA(file.c_str());
    }
    EXPECT_FALSE(fileExists(folder + "\\Ornilo.lnk"));
}

}  // namespace
