// Start and release of the platform, threads, message boxes, resources and
// the few system paths the program needs.
#include <windows.h>
#include <shlobj.h>

#include "platform/internal.h"
#include "platform/platform.h"

#include <cctype>
#include <cstring>
#include <vector>

HINSTANCE programInstance = nullptr;
static DWORD guiThread = 0;

void initPlatform()
{
    limitLibrarySearch();
    programInstance = GetModuleHandleA(nullptr);
    guiThread = GetCurrentThreadId();
    registerWindowClasses();
}

// Windows can only be destroyed by their own thread, and the GUI thread may
// be drawing with the images: from any other thread (a fault report on a
// worker) nothing is released, and the end of the process takes it all.
void releasePlatform()
{
    if (GetCurrentThreadId() != guiThread) {
        return;
    }
    releaseMenus();
    releaseGadgets();
    releaseWindows();
    releaseImages();
}

static DWORD WINAPI threadTrampoline(LPVOID parameter)
{
    reinterpret_cast<void (*)()>(parameter)();
    return 0;
}

// Threads are never waited for: the handle is closed at once.
void startThread(void (*procedure)())
{
    HANDLE thread = CreateThread(nullptr, 0, threadTrampoline, reinterpret_cast<LPVOID>(procedure), 0, nullptr);
    if (thread) {
        CloseHandle(thread);
    }
}

struct ProgramWindows {
    HWND list[64];
    int count;
    DWORD skippedThread;
};

static BOOL CALLBACK collectVisibleWindow(HWND window, LPARAM parameter)
{
    ProgramWindows* windows = reinterpret_cast<ProgramWindows*>(parameter);
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && thread != windows->skippedThread && IsWindowVisible(window) &&
        IsWindowEnabled(window) && windows->count < 64) {
        windows->list[windows->count++] = window;
    }
    return TRUE;
}

// A modal box with OK: owned by our foreground window if we have it, and our
// other windows disabled until it is dismissed. Windows of skippedThread are
// neither owner nor disabled: that thread answers no message meanwhile.
static void showBox(const char* title, const char* text, UINT iconFlags, DWORD skippedThread)
{
    HWND owner = GetForegroundWindow();
    DWORD process = 0;
    DWORD ownerThread = GetWindowThreadProcessId(owner, &process);
    if (process != GetCurrentProcessId() || ownerThread == skippedThread) {
        owner = nullptr;
    }
    ProgramWindows windows = {};
    windows.skippedThread = skippedThread;
    EnumWindows(collectVisibleWindow, reinterpret_cast<LPARAM>(&windows));
    for (int n = 0; n < windows.count; ++n) {
        if (windows.list[n] != owner) {
            EnableWindow(windows.list[n], FALSE);
        }
    }
    MessageBoxA(owner, text, title, MB_OK | MB_SETFOREGROUND | iconFlags);
    for (int n = 0; n < windows.count; ++n) {
        EnableWindow(windows.list[n], TRUE);
    }
}

void messageBox(const char* title, const char* text, BoxIcon icon)
{
    showBox(title, text, icon == WarningBoxIcon ? MB_ICONWARNING : 0, 0);
}

void faultBox(const char* title, const char* text, DWORD faultingThread)
{
    showBox(title, text, 0, faultingThread);
}

bool resourceData(int resourceId, const void*& data, size_t& size)
{
    HRSRC found = FindResourceA(programInstance, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(programInstance, found) : nullptr;
    data = loaded ? LockResource(loaded) : nullptr;
    size = data ? SizeofResource(programInstance, found) : 0;
    return data != nullptr;
}

// Read wide: the ANSI name of a folder outside the code page (a Cyrillic
// user name on a Western system) holds '?' and opens nothing; the short
// form does, and a shortcut to it starts the program.
std::string executablePath()
{
    wchar_t path[MAX_PATH + 1] = L"";
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[length < MAX_PATH ? length : MAX_PATH] = L'\0';
    return ansiPath(path);
}

// The name in the ANSI code page; false when a character has no form there
// (it came back as the default character or a look-alike).
static bool ansiForm(const std::wstring& wide, std::string& plain)
{
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (length <= 0) {
        // A code page that takes no such question (UTF-8) holds every name.
        lossy = FALSE;
        length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    }
    std::vector<char> buffer(length > 0 ? length : 1, '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer.data(), length, nullptr, nullptr);
    }
    plain = buffer.data();
    return !lossy;
}

std::string ansiText(const std::wstring& wide)
{
    std::string plain;
    ansiForm(wide, plain);
    return plain;
}

std::wstring wideText(const std::string& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    }
    wide.resize(wide.size() - 1);
    return wide;
}

bool hasExtension(const std::string& name, const char* extension)
{
    size_t length = strlen(extension);
    if (name.size() < length) {
        return false;
    }
    const char* tail = name.c_str() + name.size() - length;
    for (size_t k = 0; k < length; ++k) {
        // ASCII only: no locale may fold a letter of the extension.
        char a = tail[k] >= 'A' && tail[k] <= 'Z' ? static_cast<char>(tail[k] - 'A' + 'a') : tail[k];
        char b = extension[k] >= 'A' && extension[k] <= 'Z' ? static_cast<char>(extension[k] - 'A' + 'a') : extension[k];
        if (a != b) {
            return false;
        }
    }
    return true;
}

// A short name's extension is in capitals: the short form takes the letter
// case of the long name's extension (the file system ignores it), so that
// a name stored under its short form reads as it did before.
static void keepExtensionCase(const std::wstring& longName, std::string& shortName)
{
    size_t longDot = longName.find_last_of(L".\\/");
    size_t shortDot = shortName.find_last_of(".\\/");
    if (longDot == std::wstring::npos || longName[longDot] != L'.' || shortDot == std::string::npos ||
        shortName[shortDot] != '.' || longName.size() - longDot != shortName.size() - shortDot) {
        return;
    }
    for (size_t k = 1; longDot + k < longName.size(); ++k) {
        wchar_t letter = longName[longDot + k];
        if (letter > 0x7F || tolower(letter) != tolower(static_cast<unsigned char>(shortName[shortDot + k]))) {
            return;
        }
    }
    for (size_t k = 1; longDot + k < longName.size(); ++k) {
        shortName[shortDot + k] = static_cast<char>(longName[longDot + k]);
    }
}

// Tests take the short names away, as a volume without 8.3 names does
// (Wine makes one up for every name).
static bool shortNamesRefused = false;

void refuseShortNames(bool refused)
{
    shortNamesRefused = refused;
}

static DWORD shortPathName(const wchar_t* wide, wchar_t* shortName, DWORD length)
{
    if (shortNamesRefused) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return GetShortPathNameW(wide, shortName, length);
}

bool openableAnsiPath(const std::wstring& wide, std::string& plain)
{
    if (ansiForm(wide, plain)) {
        return true;
    }
    DWORD length = shortPathName(wide.c_str(), nullptr, 0);
    std::vector<wchar_t> shortName(length > 0 ? length : 1, L'\0');
    if (length == 0 || shortPathName(wide.c_str(), shortName.data(), length) == 0) {
        return false;
    }
    std::string shortPlain;
    if (!ansiForm(shortName.data(), shortPlain)) {
        return false;
    }
    keepExtensionCase(wide, shortPlain);
    plain = shortPlain;
    return true;
}

std::string ansiPath(const std::wstring& wide)
{
    std::string plain;
    openableAnsiPath(wide, plain);
    return plain;
}

// Where the system names it in the environment the shell need not be
// loaded before the bar shows; the shell stays the fallback.
static std::wstring profileFolderWide()
{
    wchar_t path[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(L"USERPROFILE", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        return path;
    }
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_PROFILE, &list) != S_OK || !list) {
        return std::wstring();
    }
    path[0] = L'\0';
    BOOL found = SHGetPathFromIDListW(list, path);
    CoTaskMemFree(list);
    return found ? path : L"";
}

// A profile folder the ANSI functions cannot open (no code-page form, no
// short name: a volume made without 8.3 names) still holds the program's
// two files: the store knows it by a stand-in name, '?' for every letter
// the code page lacks, and reaches it by its wide name.
static std::string storeStandIn;
static std::wstring storeWideFolder;

const std::string& wideStoreStandIn()
{
    return storeStandIn;
}

const std::wstring& wideStoreFolder()
{
    return storeWideFolder;
}

std::string userProfileFolder()
{
    std::wstring wide = profileFolderWide();
    if (!wide.empty() && wide.back() != L'\\') {
        wide += L'\\';
    }
    std::string folder;
    if (!openableAnsiPath(wide, folder)) {
        int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, "?", nullptr);
        std::vector<char> standIn(length > 0 ? length : 1, '\0');
        if (length > 0) {
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, standIn.data(), length, "?", nullptr);
        }
        folder = standIn.data();
        storeStandIn = folder;
        storeWideFolder = wide;
    }
    if (!folder.empty() && folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

// Read as the shell reads it: the shell itself is not loaded for it, which
// under Wine brings COM and the common controls along and doubles the time
// to the first idle.
std::string registeredStartupFolder(DWORD waitMs, FileAnswer& answer)
{
    answer = FileMissing;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::string();
    }
    wchar_t value[MAX_PATH] = L"";
    DWORD type = 0;
    DWORD size = sizeof(value) - sizeof(wchar_t);
    LONG read = RegQueryValueExW(key, L"Startup", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::string();
    }
    wchar_t folder[MAX_PATH] = L"";
    DWORD length = ExpandEnvironmentStringsW(value, folder, MAX_PATH);
    if (length == 0 || length > MAX_PATH) {
        return std::string();
    }
    // A Start menu redirected to a server out of reach: the look is bounded
    // like the faces' look, and the name is not asked for its short form.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    answer = fileAttributes(folder, waitMs, attributes);
    if (answer == FileFound && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        answer = FileMissing;
    }
    std::string path = answer == FileFound ? ansiPath(folder) : answer == FileUnreachable ? ansiText(folder) : "";
    while (!path.empty() && (path.back() == '\\' || path.back() == ' ')) {
        path.pop_back();
    }
    return path;
}

// A 32-bit program on 64-bit Windows sees SysWOW64 where a name says
// System32, so a program that exists only in the 64-bit system folder
// would neither show its icon nor start. Tests pretend to run so (their
// x86_64 programs never do).
static int wow64Override = -1;

void overrideWow64(int wow64)
{
    wow64Override = wow64;
}

typedef BOOL(WINAPI* IsWow64ProcessCall)(HANDLE, PBOOL);
typedef BOOL(WINAPI* RedirectionCall)(PVOID*);
typedef BOOL(WINAPI* RevertCall)(PVOID);

// Windows 2000 and the 32-bit XP have no IsWow64Process: never redirected.
static bool runsUnderWow64()
{
    if (wow64Override >= 0) {
        return wow64Override != 0;
    }
    static int answer = -1;
    if (answer < 0) {
        IsWow64ProcessCall isWow64 = reinterpret_cast<IsWow64ProcessCall>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
        BOOL wow64 = FALSE;
        answer = isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64 ? 1 : 0;
    }
    return answer == 1;
}

// The length of the system folder's name at the start of path (0 unless
// path lies in it), and the folder's "Sysnative" alias beside it.
static size_t systemFolderPrefix(const std::string& path, std::string& native)
{
    char folder[MAX_PATH] = "";
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || path.size() <= length || (path[length] != '\\' && path[length] != '/') ||
        lstrcmpiA(path.substr(0, length).c_str(), folder) != 0) {
        return 0;
    }
    std::string system = folder;
    size_t slash = system.find_last_of('\\');
    if (slash == std::string::npos) {
        return 0;
    }
    native = system.substr(0, slash) + "\\Sysnative";
    return length;
}

std::string beginNativeFiles(const std::string& path, NativeFiles& state)
{
    state.redirectionOff = false;
    state.oldValue = nullptr;
    std::string native;
    size_t prefix = runsUnderWow64() ? systemFolderPrefix(path, native) : 0;
    if (prefix == 0) {
        return path;
    }
    if (GetFileAttributesA(native.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return native + path.substr(prefix);
    }
    // XP x64 without its update has no Sysnative: the redirection is
    // switched off for this thread until endNativeFiles.
    RedirectionCall disable = reinterpret_cast<RedirectionCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Wow64DisableWow64FsRedirection")));
    state.redirectionOff = disable && disable(&state.oldValue);
    return path;
}

void endNativeFiles(NativeFiles& state)
{
    if (!state.redirectionOff) {
        return;
    }
    RevertCall revert = reinterpret_cast<RevertCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Wow64RevertWow64FsRedirection")));
    if (revert) {
        revert(state.oldValue);
    }
    state.redirectionOff = false;
}

DWORD nativeFileAttributes(const std::string& path)
{
    NativeFiles native;
    std::string name = beginNativeFiles(path, native);
    DWORD attributes = GetFileAttributesA(name.c_str());
    endNativeFiles(native);
    return attributes;
}

// Tests set a class to see the faces and items of another system.
static int versionClassOverride = 0;

void overrideOsVersion(int versionClass)
{
    versionClassOverride = versionClass;
}

// The class of a Windows version, from the fields of its OSVERSIONINFO;
// known is false when the version could not be read.
int osVersionClass(bool known, unsigned long platformId, unsigned long major, unsigned long minor)
{
    if (!known) {
        return 100;
    }
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
        switch (minor) {
        case 0: return 10;
        case 10: return 30;
        case 90: return 40;
        }
        return 100;
    }
    if (major == 3) return 5;
    if (major == 4) return 20;
    if (major == 5 && minor == 0) return 50;
    if (major == 5 && minor == 1) return 60;
    if (major == 5 && minor == 2) return 65;
    return 100;
}

int osVersion()
{
    if (versionClassOverride != 0) {
        return versionClassOverride;
    }
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    bool known = GetVersionExA(&info) != FALSE;
    return osVersionClass(known, info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}
