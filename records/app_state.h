// The process-wide records that live from start to exit.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "store/entry_list.h"
#include "store/labels.h"
#include "store/settings.h"

struct AppState {
    // The bar's width, which gives the slot count.
    int desktopWidth = 0;
    // The screen x of the bar's left end while shown, and of the right edge
    // the parked arrow stands against (parked x = barRight - 20); measured at
    // start and again at every change of the display.
    std::atomic<int> barLeft{0};
    std::atomic<int> barRight{0};
    // The y of the top position: just below a taskbar at the top.
    int topDockY = 0;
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
