#pragma once

[[noreturn]] void runEventLoop();
void reloadBar();
