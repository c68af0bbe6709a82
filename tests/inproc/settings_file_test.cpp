// The settings file shared with other programs on the same machine.
#include <windows.h>

#include "platform/platform.h"
#include "records/app_state.h"
#include "store/entry_list.h"
#include "store/settings.h"
#include "tests/inproc/bar_fixture.h"

namespace {

class SettingsFile : public BarFixture {};

// A program that holds the settings file open for reading (a scanner, an
// editor) must not make a setting get lost.
TEST_F(SettingsFile, SettingIsStoredWhileAnotherProgramReadsTheFile)
{
    std::string path = profile + "ornisettings.ini";
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    applySetting("textur", 5);
    CloseHandle(reader);
    EXPECT_EQ(settings.texture, 5);
    EXPECT_EQ(readSetting("textur", -1), 5);
    EXPECT_EQ(GetFileAttributesA((profile + "ornisettings2.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A profile folder whose name the ANSI code page cannot hold, on a volume
// without short names (Wine makes one up for every name, so the short
// names are taken away in-process): both files are still written there and
// read back, by the folder's wide name, and nothing lands elsewhere.
TEST_F(SettingsFile, BothFilesLiveInAProfileFolderWithNoAnsiName)
{
    // "Пётр Ελένη": no single ANSI code page holds both.
    const std::wstring foreign = L"\u041F\u0451\u0442\u0440 \u0395\u03BB\u03AD\u03BD\u03B7";
    std::wstring parent(MAX_PATH, L'\0');
    parent.resize(MultiByteToWideChar(CP_ACP, 0, profile.c_str(), -1, &parent[0], MAX_PATH) - 1);
    const std::wstring folder = parent + foreign + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (const wchar_t* name : {L"ornisettings.ini", L"icons.orni"}) DeleteFileW((folder + name).c_str());
    wchar_t old[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"USERPROFILE", old, MAX_PATH);
    SetEnvironmentVariableW(L"USERPROFILE", folder.c_str());
    refuseShortNames(true);
    setProfileDirectory(userProfileFolder());
    refuseShortNames(false);
    SetEnvironmentVariableW(L"USERPROFILE", old);
    for (const char* name : {"ornisettings.ini", "icons.orni"}) DeleteFileA((profile + name).c_str());

    // As at a start: the first read writes the default settings.
    loadSettings(settings);
    applySetting("textur", 7);
    applySetting("sound", 0);
    appendEntry(3, "Drucker");
    EXPECT_NE(GetFileAttributesW((folder + L"ornisettings.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder + L"icons.orni").c_str()), INVALID_FILE_ATTRIBUTES);
    settings = Settings{};
    loadSettings(settings);
    EXPECT_EQ(settings.texture, 7);
    EXPECT_EQ(settings.sound, 0);
    readEntries(entryTable);
    ASSERT_EQ(entryTable.count, 1);
    EXPECT_EQ(entryTable.target[0], "Drucker");
    for (const char* name : {"ornisettings.ini", "icons.orni"})
        EXPECT_EQ(GetFileAttributesA((profile + name).c_str()), INVALID_FILE_ATTRIBUTES) << name << " in the usual folder";
    EXPECT_EQ(GetFileAttributesW((folder + L"ornisettings2.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    setProfileDirectory(profile);
}

}  // namespace
