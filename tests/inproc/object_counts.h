// What the process holds right now: memory, GDI objects and USER objects.
// GetGuiResources answers 0 under Wine, so the objects are counted by
// probing Wine's handle tables: a handle there is a 16-bit index, and Wine
// accepts the index alone in place of the full handle.
#pragma once
#include <windows.h>

#include <string>

struct ObjectCounts {
    SIZE_T pagefileBytes = 0;
    int gdiObjects = 0;     // every live GDI object of the process
    int bitmaps = 0;        // of those: bitmaps (faces, textures, icon frames)
    int windows = 0;        // windows of this process (buttons, tips, the bar)
    int menus = 0;
    int icons = 0;

    int userObjects() const { return windows + menus + icons; }
    std::string describe() const;
};

ObjectCounts countObjects();
