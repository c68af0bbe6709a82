// Libraries come from the system folder only. The program is often started
// where it was downloaded, and a "winmm.dll" or "comctl32.dll" lying there
// would otherwise be loaded by the first call into it: neither is among the
// libraries Windows always takes from the system folder, and the
// delay-load helper asks for them by bare name.
#include <windows.h>
#include <delayimp.h>

#include "platform/internal.h"
#include "platform/platform.h"

namespace {

// Absent before Windows XP SP1, and so looked up.
typedef BOOL(WINAPI* SetDllDirectoryProc)(LPCSTR);

// The full name makes the loader take that file; with the altered search
// path the libraries it needs in turn are looked for beside it first.
HMODULE loadFromSystemFolder(const char* name)
{
    std::string path = systemLibraryPath(name);
    if (path.empty()) {
        return nullptr;
    }
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The delay-load helper asks this hook before it loads a library; a module
// returned here is used instead of its own LoadLibrary with the bare name.
FARPROC WINAPI delayLoadNotice(unsigned notice, PDelayLoadInfo info)
{
    if (notice != dliNotePreLoadLibrary || !info || !info->szDll) {
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(loadFromSystemFolder(info->szDll));
}

}  // namespace

// Declared by <delayimp.h>; the helper reads it at every first call.
PfnDliHook __pfnDliNotifyHook2 = delayLoadNotice;

std::string systemLibraryPath(const char* name)
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::string();
    }
    std::string path(folder, length);
    if (path[path.size() - 1] != '\\') {
        path += '\\';
    }
    return path + name;
}

// The current folder leaves the search for libraries that others in the
// process load by name; the program's own folder stays, which only the
// system can change.
void limitLibrarySearch()
{
    SetDllDirectoryProc setDllDirectory = reinterpret_cast<SetDllDirectoryProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDllDirectoryA")));
    if (setDllDirectory) {
        setDllDirectory("");
    }
}
