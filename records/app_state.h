// The process-wide records that live from start to exit.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "store/entry_list.h"
#include "store/labels.h"
#include "store/settings.h"

struct AppState {
    int desktopWidth = 0;
    // Read by slide threads while the GUI thread may write them.
    std::atomic<int> barY{0};
    std::atomic<bool> barShown{false};
    bool positionChanged = false;
    int slotCount = 0;
    int hoveredSlot = 0;
    std::string pendingDropPath;
    HWND desktopIconsWindow = nullptr;
    HANDLE instanceMutex = nullptr;
};

extern AppState appState;
extern Settings settings;
extern EntryTable entryTable;
extern LabelTable labelTable;

std::string programDirectory();
[[noreturn]] void exitProgram();
