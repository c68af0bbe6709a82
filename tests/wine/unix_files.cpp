#include "tests/wine/unix_files.h"

#include <windows.h>

std::string unixPathOf(const std::string& windowsPath)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    ToUnix toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) {
        return "";
    }
    WCHAR wide[MAX_PATH * 2];
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH * 2)) {
        return "";
    }
    char* path = toUnix(wide);
    if (!path) {
        return "";
    }
    std::string result = path;
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

// Wine starts a Unix binary given to "start /unix", but neither waits for
// it nor passes its exit code back: callers wait for its effect.
bool runUnixProgram(const std::string& program, const std::string& arguments)
{
    std::string commandLine = "start.exe /wait /unix " + program + " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    bool ended = WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return ended && code == 0;
}

static bool canCreateIn(const std::string& folder)
{
    std::string probe = folder + "\\immutable-probe.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    DeleteFileA(probe.c_str());
    return true;
}

static bool canWrite(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return canCreateIn(path);
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool setImmutable(const std::string& windowsPath, bool immutable)
{
    std::string path = unixPathOf(windowsPath);
    if (path.empty()) {
        return false;
    }
    runUnixProgram("/usr/bin/chattr", std::string(immutable ? "+i" : "-i") + " \"" + path + "\"");
    for (int wait = 0; wait < 300; ++wait) {
        if (canWrite(windowsPath) != immutable) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

bool immutableFilesWork(const std::string& folder)
{
    std::string probe = folder + "immutable-check.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    bool works = setImmutable(probe, true);
    setImmutable(probe, false);
    DeleteFileA(probe.c_str());
    return works;
}
