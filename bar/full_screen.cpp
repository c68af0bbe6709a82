// A bar always on top would cover a full-screen game, video or slide show.
// While such a window of another program is in the foreground the bar
// leaves the topmost band, as the system's taskbar does, and comes back as
// soon as the foreground is a window that leaves part of the screen free.
// The stored "sticky" value and the menu's mark stay as they are.
//
// The foreground is looked at on a timer: Wine sends a foreground event
// hook nothing when another program comes to the foreground, and neither
// that hook nor a change of the foreground tells when the foreground window
// itself goes full screen (a video player's full-screen key). A look that
// finds the same window at the same place does nothing more.
#include "bar/full_screen.h"

#include "bar/bar_window.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

const unsigned kFullScreenLookMs = 250;

static HWND lastForeground = nullptr;
static RECT lastPlace = {};
static HWND coveringWindow = nullptr;

// The desktop covers the screen too, but it is no program to step aside for.
static bool isDesktop(HWND window)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    return window == GetDesktopWindow() || lstrcmpA(name, "Progman") == 0 || lstrcmpA(name, "WorkerW") == 0;
}

static bool coversPrimaryMonitor(HWND window, const RECT& place)
{
    if (!window || !IsWindowVisible(window) || IsIconic(window) || isDesktop(window)) {
        return false;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process != GetCurrentProcessId() && place.left <= 0 && place.top <= 0 &&
           place.right >= GetSystemMetrics(SM_CXSCREEN) && place.bottom >= GetSystemMetrics(SM_CYSCREEN);
}

void checkFullScreen()
{
    HWND foreground = GetForegroundWindow();
    RECT place = {};
    if (foreground) {
        GetWindowRect(foreground, &place);
    }
    if (foreground == lastForeground && EqualRect(&place, &lastPlace)) {
        return;
    }
    lastForeground = foreground;
    lastPlace = place;
    HWND covering = coversPrimaryMonitor(foreground, place) ? foreground : nullptr;
    if (covering == coveringWindow) {
        return;
    }
    coveringWindow = covering;
    // With "sticky" 0 the bar is never in the band: nothing to do.
    if (settings.sticky == 1) {
        applySticky(settings.sticky);
    }
}

HWND fullScreenWindow()
{
    return coveringWindow;
}

void watchFullScreen()
{
    startTimer(kBarWindow, kFullScreenTimer, kFullScreenLookMs);
    checkFullScreen();
}
