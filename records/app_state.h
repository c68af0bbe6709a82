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
    // The slot hovered when the popup menu was opened, -1 while none is open.
    int menuSlot = -1;
    std::string pendingDropPath;
    // The dropped name as it was, when pendingDropPath is its short form.
    std::string pendingDropLongName;
    HANDLE instanceMutex = nullptr;
};

extern AppState appState;
extern Settings settings;
extern EntryTable entryTable;
extern LabelTable labelTable;

std::string programDirectory();
[[noreturn]] void exitProgram();
