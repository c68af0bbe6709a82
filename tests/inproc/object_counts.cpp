/*
 * Takes a snapshot of memory use and of live GDI and USER objects by trying each 16-bit handle
 * value and asking Windows whether it names an object. One counter structure passes through both
 * scans, which add to it, and can then be rendered as one line of text.
 */
#include "tests/inproc/object_counts.h"

#include <psapi.h>

#include <cstdio>

namespace {

const unsigned kHandleSpace = 0x10000;
const unsigned kFirstUserHandle = 0x20;  // USER handles are even, from 0x20

template <typename Handle>
Handle probe(unsigned index)
{
    return reinterpret_cast<Handle>(static_cast<UINT_PTR>(index));
}

void countGdi(ObjectCounts& counts)
{
    for (unsigned index = 0; index < kHandleSpace; ++index) {
        DWORD type = GetObjectType(probe<HGDIOBJ>(index));
        if (type) {
            // A bitmap counts twice, here in the total and below in its own counter.
            ++counts.gdiObjects;
            if (type == OBJ_BITMAP) {
                ++counts.bitmaps;
            }
        }
    }
}

// Runs after countGdi: GetIconInfo hands out copies of the icon's bitmaps,
// which are deleted at once.
void countUser(ObjectCounts& counts)
{
    DWORD process = GetCurrentProcessId();
    // Tries 0x20, 0x22 and so on up to 0xFFFE, 32752 values in all.
    for (unsigned index = kFirstUserHandle; index < kHandleSpace; index += 2) {
        HWND window = probe<HWND>(index);
        if (IsWindow(window)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // IsWindow also accepts windows of other processes, so the owner decides.
            counts.windows += owner == process;
        }
        counts.menus += IsMenu(probe<HMENU>(index)) != FALSE;
        ICONINFO info;
        if (GetIconInfo(probe<HICON>(index), &info)) {
            ++counts.icons;
            // A black-and-white icon has no colour bitmap, only a mask.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
    }
}

}  // namespace

ObjectCounts countObjects()
{
    ObjectCounts counts;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    counts.pagefileBytes = memory.PagefileUsage;
    countGdi(counts);
    countUser(counts);
    return counts;
}

std::string ObjectCounts::describe() const
{
    char text[200];
    // The division rounds down: 2047 bytes print as 1 KB.
    std::snprintf(text, sizeof text, "memory %lu KB, GDI %d (bitmaps %d), USER %d (windows %d, menus %d, icons %d)",
                  static_cast<unsigned long>(pagefileBytes / 1024), gdiObjects, bitmaps, userObjects(), windows,
                  menus, icons);
    return text;
}
