#pragma once

[[noreturn]] void runEventLoop();
void reloadBar();
// Parts of one turn of the loop, also driven by the tests.
void scanSlots();
void dispatchMenu(int item);
