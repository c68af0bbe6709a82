#include "tests/inproc/handle_count.h"

#include <windows.h>

// Under Wine a handle value whose upper half is 0 names whatever object
// lives in that slot of the table, so every slot is probed once.
int liveGdiObjects()
{
    int count = 0;
    for (unsigned slot = 1; slot < 0x10000; ++slot) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(slot))) != 0) {
            ++count;
        }
    }
    return count;
}

int liveIcons()
{
    int count = 0;
    for (unsigned slot = 0x20; slot < 0x10000; slot += 2) {
        ICONINFO info;
        if (GetIconInfo(reinterpret_cast<HICON>(static_cast<ULONG_PTR>(slot)), &info)) {
            ++count;
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
    }
    return count;
}
