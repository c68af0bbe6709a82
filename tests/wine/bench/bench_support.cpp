/*
 * Reads the performance counter as milliseconds, and finds a process's window by walking the
 * top-level windows with a callback that gets its search terms, and leaves its result, in a struct
 * passed through LPARAM.
 */
#include "bench_support.h"

namespace {

struct Search {
    DWORD pid;
    const char* windowClass;
    HWND found;
};

BOOL CALLBACK visit(HWND window, LPARAM param)
{
    Search* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    if (pid == search->pid && IsWindowVisible(window) && lstrcmpA(name, search->windowClass) == 0) {
        search->found = window;
        // FALSE ends the enumeration, so the first match wins.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

double nowMs()
{
    // Queried once: the frequency is fixed at boot.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * double(counter.QuadPart) / double(frequency.QuadPart);
}

HWND visibleWindowOf(DWORD pid, const char* windowClass)
{
    Search search{pid, windowClass, nullptr};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
