// Takes the place of the system's ExitWindowsEx at link time (the program
// calls it through its import pointer): a test must not log anyone off.
#include "tests/inproc/exit_recorder.h"

#include <windows.h>


static std::vector<ExitRequest> requests;

static bool shutdownPrivilegeEnabled()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    PRIVILEGE_SET wanted = {};
    wanted.PrivilegeCount = 1;
    wanted.Control = PRIVILEGE_SET_ALL_NECESSARY;
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &wanted.Privilege[0].Luid);
    BOOL enabled = FALSE;
    PrivilegeCheck(token, &wanted, &enabled);
    CloseHandle(token);
    return enabled != FALSE;
}

// Shown: "Program Manager", and the icon view where later systems move it
// (a top-level WorkerW).
static bool desktopIconsShown()
{
    HWND manager = FindWindowA(nullptr, "Program Manager");
    if (!manager || !IsWindowVisible(manager)) {
        return false;
    }
    HWND worker = nullptr;
    while ((worker = FindWindowExA(nullptr, worker, "WorkerW", nullptr)) != nullptr) {
        HWND view = FindWindowExA(worker, nullptr, "SHELLDLL_DefView", nullptr);
        if (view && !IsWindowVisible(view)) {
            return false;
        }
    }
    return true;
}

static BOOL WINAPI recordExitWindows(UINT flags, DWORD reason)
{
    requests.push_back(ExitRequest{flags, reason, desktopIconsShown(), shutdownPrivilegeEnabled()});
    return TRUE;
}

extern "C" {
BOOL(WINAPI* __imp_ExitWindowsEx)(UINT, DWORD) = recordExitWindows;
}

std::vector<ExitRequest> exitRequests()
{
    return requests;
}

void forgetExitRequests()
{
    requests.clear();
}
