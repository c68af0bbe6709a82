#pragma once
#include <windows.h>

// The report of a fault on any thread: two boxes, then the process ends with 0.
LONG WINAPI crashHandler(EXCEPTION_POINTERS* fault);
void installCrashHandler();
const char* faultDescription(DWORD code);
