#pragma once
#include <windows.h>

// Starts the look at the foreground window, a few times a second, and
// takes a first look at once.
void watchFullScreen();
// One look, on the timer's event: when the answer changes, always-on-top
// is applied again.
void checkFullScreen();
// The other program's window that covers the primary monitor from the
// foreground, or null.
HWND fullScreenWindow();
