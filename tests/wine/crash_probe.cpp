// The program's own code with its crash handler installed as ornilo.exe
// installs it, ending in a C++ exception that nothing catches: on the GUI
// thread ("gui") or on a worker thread started the program's way ("worker").
// The crash boxes must show and the process must end with code 0.
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "records/app_state.h"
#include "core/crash.h"
#include "platform/platform.h"

static void throwUncaught()
{
    throw std::runtime_error("nobody catches this");
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    initPlatform();
    installCrashHandler();
    if (std::strstr(commandLine, "worker")) {
        startThread(throwUncaught);
        Sleep(60000);
        return 3;  // the crash report never came
    }
    throwUncaught();
    return 3;
}
