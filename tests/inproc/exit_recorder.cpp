// Takes the place of the system's ExitWindowsEx at link time (the program
// calls it through its import pointer): a test must not log anyone off.
#include "tests/inproc/exit_recorder.h"

#include <windows.h>

#include "records/app_state.h"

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

static BOOL WINAPI recordExitWindows(UINT flags, DWORD reason)
{
    HWND icons = appState.desktopIconsWindow;
    requests.push_back(ExitRequest{flags, reason, icons && IsWindowVisible(icons), shutdownPrivilegeEnabled()});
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
