// Start with Windows: a shortcut to the program in the user's Startup
// folder. The file itself is the only record of the choice.
#include "actions/autostart.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "actions/launch.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

// How long a Startup folder on a drive or share that does not answer may
// hold up a menu build: the bound of the faces' look.
const DWORD kStartupFolderWaitMs = 300;

// Without a Startup folder the path would be "\Ornilo.lnk" at the root of
// whatever drive is current: no shortcut is better than one there. A folder
// that did not answer in time is not asked of the shell either (it would
// wait for the same server).
static std::string startupShortcut(FileAnswer& folderAnswer)
{
    std::string folder = registeredStartupFolder(kStartupFolderWaitMs, folderAnswer);
    if (folder.empty() && folderAnswer != FileUnreachable) {
        folder = specialFolderPath(kFolderStartup);
    }
    return folder.empty() ? std::string() : folder + "\\Ornilo.lnk";
}

std::string autostartShortcutPath()
{
    FileAnswer folderAnswer;
    return startupShortcut(folderAnswer);
}

bool autostartShortcutExists()
{
    FileAnswer folderAnswer;
    std::string shortcut = startupShortcut(folderAnswer);
    if (shortcut.empty() || folderAnswer == FileUnreachable) {
        return false;
    }
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    return fileAttributes(wideText(shortcut), kStartupFolderWaitMs, attributes) == FileFound &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool fileExists(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA(path.c_str(), &found);
    if (scan == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(scan);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

static void saveLink(IShellLinkA* link, const std::string& shortcutFile)
{
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) || !file) {
        return;
    }
    std::wstring path = wideText(shortcutFile);
    file->Save(path.c_str(), TRUE);
    file->Release();
}

void writeShortcut(const std::string& target, const std::string& shortcutFile, const std::string& workingDirectory,
                   const std::string& arguments, int showCommand, const std::string& description, int hotkey,
                   const std::string& iconFile, int iconIndex)
{
    // COM is left as it was found: only a successful start is undone.
    bool started = SUCCEEDED(CoInitialize(nullptr));
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) && link) {
        link->SetPath(target.c_str());
        link->SetArguments(arguments.c_str());
        link->SetWorkingDirectory(workingDirectory.c_str());
        link->SetDescription(description.c_str());
        link->SetShowCmd(showCommand);
        link->SetHotkey(static_cast<WORD>(hotkey));
        link->SetIconLocation(iconFile.c_str(), iconIndex);
        saveLink(link, shortcutFile);
        link->Release();
    }
    if (started) {
        CoUninitialize();
    }
}

// Windows 8 and later let the user switch a Startup-folder shortcut off
// (Task Manager, Settings): the file stays, and Windows notes the choice
// under this key, a value named after the file whose first byte is odd (3)
// while it is off. Earlier systems have no such key.
static const wchar_t kStartupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
static const wchar_t kStartupApprovedValue[] = L"Ornilo.lnk";

static bool switchedOffByWindows()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    BYTE data[64] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    LONG read = RegQueryValueExW(key, kStartupApprovedValue, nullptr, &type, data, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_BINARY && size > 0 && (data[0] & 1) != 0;
}

// Windows starts a shortcut without a note, as on the systems before it.
static void removeWindowsSwitchOff()
{
    if (!switchedOffByWindows()) {
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, kStartupApprovedValue);
        RegCloseKey(key);
    }
}

bool autostartOn()
{
    return autostartShortcutExists() && !switchedOffByWindows();
}

// The mark says what the user chose last; the file follows it.
void toggleAutostart()
{
    FileAnswer folderAnswer;
    std::string shortcut = startupShortcut(folderAnswer);
    // A folder out of reach would hold up the bar for the write as well.
    if (shortcut.empty() || folderAnswer == FileUnreachable) {
        setMenuItemState(kPopupMenu, kItemAutostart, false);
        return;
    }
    if (menuItemState(kPopupMenu, kItemAutostart)) {
        setMenuItemState(kPopupMenu, kItemAutostart, false);
        if (fileExists(shortcut)) {
            DeleteFileA(shortcut.c_str());
        }
        return;
    }
    setMenuItemState(kPopupMenu, kItemAutostart, true);
    std::string program = executablePath();
    writeShortcut(program, shortcut, programDirectory(), "systray", SW_SHOWNORMAL, "Ornilo", 0, program, 0);
    removeWindowsSwitchOff();
}
