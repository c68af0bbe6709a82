// The desktop icons live in the shell's icon view ("SHELLDLL_DefView").
// On XP it sits in "Program Manager", which is hidden and shown whole, as
// ever. Windows 8 and later (7 with a slideshow) move it into a top-level
// "WorkerW" once the background changes; there "Program Manager" holds no
// icons, and the view itself is hidden. Both are looked up each time: a
// restarted Explorer has new windows.
#include "platform/platform.h"

static const char kIconViewClass[] = "SHELLDLL_DefView";

static HWND programManager()
{
    return FindWindowA(nullptr, "Program Manager");
}

// The icon view in a top-level WorkerW, when the shell has moved it there.
static HWND movedIconView()
{
    HWND worker = nullptr;
    while ((worker = FindWindowExA(nullptr, worker, "WorkerW", nullptr)) != nullptr) {
        HWND view = FindWindowExA(worker, nullptr, kIconViewClass, nullptr);
        if (view) {
            return view;
        }
    }
    return nullptr;
}

// Neither waits on the shell: a hung Explorer must not hang the bar.
void hideDesktopIcons()
{
    HWND manager = programManager();
    bool viewInManager = manager && FindWindowExA(manager, nullptr, kIconViewClass, nullptr);
    HWND moved = viewInManager ? nullptr : movedIconView();
    HWND hidden = moved ? moved : manager;
    if (hidden) {
        ShowWindowAsync(hidden, SW_HIDE);
    }
}

// Whichever was hidden, also before the shell moved the view or restarted.
void showDesktopIcons()
{
    HWND manager = programManager();
    if (manager) {
        ShowWindowAsync(manager, SW_SHOW);
    }
    HWND moved = movedIconView();
    if (moved) {
        ShowWindowAsync(moved, SW_SHOW);
    }
}
