// What the program asked of ExitWindowsEx, recorded instead of done.
#pragma once
#include <vector>

struct ExitRequest {
    unsigned flags;
    unsigned long reason;
    bool desktopIconsShown;   // the desktop-icons window at the moment of the call
    bool shutdownPrivilege;   // enabled in the process token at that moment
};

std::vector<ExitRequest> exitRequests();
void forgetExitRequests();
