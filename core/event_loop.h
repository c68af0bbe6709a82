#pragma once
#include <windows.h>

[[noreturn]] void runEventLoop();
void reloadBar();
// Parts of one turn of the loop, also driven by the tests.
void scanSlots();
// Keeps the first file of a WM_DROPFILES for the slot the pointer reaches.
void rememberDrop(WPARAM param);
void dispatchMenu(int item);
