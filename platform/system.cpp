// Start and release of the platform, threads, message boxes, resources and
// the few system paths the program needs.
#include <windows.h>
#include <shlobj.h>

#include "platform/internal.h"
#include "platform/platform.h"

HINSTANCE programInstance = nullptr;
static DWORD guiThread = 0;

void initPlatform()
{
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

std::string executablePath()
{
    char path[MAX_PATH + 1] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : MAX_PATH);
}

std::string userProfileFolder()
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_PROFILE, &list) != S_OK || !list) {
        return std::string();
    }
    char path[MAX_PATH] = "";
    BOOL found = SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
    std::string folder = found ? path : "";
    if (!folder.empty() && folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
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
