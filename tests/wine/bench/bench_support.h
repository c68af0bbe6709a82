// What the benchmark programs share: a millisecond clock and the window of
// a program they started.
#pragma once
#include <windows.h>

// Milliseconds from the performance counter (an arbitrary origin).
double nowMs();

// The visible top-level window of that class owned by process pid, or null.
HWND visibleWindowOf(DWORD pid, const char* windowClass);
