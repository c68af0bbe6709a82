// The benchmark programs' one shared look-up: a started program's window.
#pragma once
#include <windows.h>

// The visible top-level window of that class owned by process pid, or null.
HWND visibleWindowOf(DWORD pid, const char* windowClass);
