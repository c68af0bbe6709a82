// The bar window: a borderless strip as wide as the screen, parked at the
// right edge, and its arrow and slot buttons.
#include "bar/bar_window.h"

#include <windows.h>

#include "bar/full_screen.h"
#include "bar/slot_faces.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

// Windows 2000, XP and later systems; Server 2003 and older ones stay opaque.
bool hasTranslucency(int versionClass)
{
    return versionClass == 50 || versionClass == 60 || versionClass == 100;
}

// The top of a taskbar along the bottom edge. A taskbar at another edge
// leaves the bottom free, so the bar then sits above the screen's bottom.
int taskbarTop()
{
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    HWND taskbar = FindWindowA("Shell_TrayWnd", "");
    RECT client;
    RECT outer;
    if (!taskbar || !GetClientRect(taskbar, &client) || !GetWindowRect(taskbar, &outer)) {
        return screenHeight;
    }
    bool atBottom = outer.top > 0 && outer.right - outer.left >= outer.bottom - outer.top;
    return atBottom ? screenHeight - client.bottom : screenHeight;
}

bool hasDockedY(int position)
{
    return position == 0 || position == 1;
}

int dockedY(int position)
{
    return position == 1 ? taskbarTop() - kBottomOffset : appState.topDockY;
}

// A window at alpha 0 is click-through on Windows: the bar could then be
// neither seen nor right-clicked, and the stored value would bring that
// back at every start. Below this the bar stays at this opacity (about 10%).
const int kMinimumAlpha = 25;

void setWindowAlpha(int window, int alpha)
{
    HWND handle = windowHandle(window);
    if (!handle || !hasTranslucency(osVersion())) {
        return;
    }
    alpha = alpha < kMinimumAlpha ? kMinimumAlpha : (alpha > 255 ? 255 : alpha);
    SetWindowLongPtrA(handle, GWL_EXSTYLE, GetWindowLongPtrA(handle, GWL_EXSTYLE) | 0x80000);  // WS_EX_LAYERED
    // Looked up at run time so that the program starts where it is missing;
    // USER is always loaded, so nothing is loaded by name for it.
    HMODULE user = GetModuleHandleA("user32.dll");
    if (!user) {
        return;
    }
    typedef BOOL(WINAPI * SetLayeredAttributes)(HWND, COLORREF, BYTE, DWORD);
    SetLayeredAttributes setLayered =
        reinterpret_cast<SetLayeredAttributes>(reinterpret_cast<void*>(GetProcAddress(user, "SetLayeredWindowAttributes")));
    if (setLayered) {
        setLayered(handle, 0, static_cast<BYTE>(alpha), 2);  // LWA_ALPHA
    }
}

// A screen narrower than this is refused at start; one that becomes so later
// keeps the bar's width, and its parked arrow stays on the screen.
const int kMinimumScreenWidth = 1024;

typedef HMONITOR(WINAPI* MonitorFromPointFunction)(POINT, DWORD);
typedef BOOL(WINAPI* GetMonitorInfoFunction)(HMONITOR, MONITORINFO*);

// The primary monitor's work area: the screen less the taskbar and the
// bars docked like it. Asked of the monitor, not of SystemParametersInfo,
// which Wine answers with its first answer for good; looked up at run time
// for systems without monitor functions.
static RECT primaryWorkArea()
{
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work = screen;
    HMODULE user = GetModuleHandleA("user32.dll");
    MonitorFromPointFunction monitorFromPoint = reinterpret_cast<MonitorFromPointFunction>(
        reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromPoint")));
    GetMonitorInfoFunction getMonitorInfo = reinterpret_cast<GetMonitorInfoFunction>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetMonitorInfoA")));
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    HMONITOR primary = monitorFromPoint ? monitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY) : nullptr;
    if (primary && getMonitorInfo && getMonitorInfo(primary, &info)) {
        work = info.rcWork;
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    }
    // A work area off the screen is no guide.
    RECT onScreen;
    return IntersectRect(&onScreen, &work, &screen) ? onScreen : screen;
}

// The bar lies in the work area: a taskbar at the left or right narrows it
// (fewer slots), one at the top lowers its top place; a taskbar at the
// bottom changes nothing here.
void measureBarArea()
{
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    RECT work = primaryWorkArea();
    appState.barLeft = work.left;
    appState.barRight = work.right;
    appState.topDockY = work.top;
    if (screenWidth >= kMinimumScreenWidth || appState.desktopWidth <= 0) {
        appState.desktopWidth = work.right - work.left;
    }
}

bool openBarWindow()
{
    measureBarArea();
    if (hasDockedY(settings.position)) {
        appState.barY = dockedY(settings.position);
    }
    int width = appState.desktopWidth;
    if (!openToolWindow(kBarWindow, appState.barRight - kArrowWidth, appState.barY, width, kBarHeight, kBarColor)) {
        return false;
    }
    // Made layered after it is created, still before it is shown: under
    // Wine 10 a window layered from its creation kept unpainted the part
    // that was off the screen when it was first shown.
    setWindowAlpha(kBarWindow, 255 - settings.transparency);
    showWindowInactive(kBarWindow);
    return true;
}

const UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

// Out of the band, the bar goes right below the full-screen window: a bar
// only taken out of the band would lie above every other window, that one
// too.
static void stepBehind(HWND bar, HWND fullScreen)
{
    SetWindowPos(bar, fullScreen, 0, 0, 0, 0, kKeepPlace);
    if (GetWindowLongPtrA(bar, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        SetWindowPos(bar, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
        SetWindowPos(bar, fullScreen, 0, 0, 0, 0, kKeepPlace);
    }
}

void applySticky(int sticky)
{
    HWND handle = windowHandle(kBarWindow);
    if (!handle || (sticky != 0 && sticky != 1)) {
        return;
    }
    HWND fullScreen = fullScreenWindow();
    if (sticky == 1 && fullScreen) {
        stepBehind(handle, fullScreen);
        return;
    }
    SetWindowPos(handle, sticky == 1 ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
}

// A texture outside 0..9 has no picture; its slots show the plain colour
// rather than leaving gaps that still count as slots.
int slotImage(int texture)
{
    int image = textureImage(texture);
    return image >= 0 ? image : kImagePlainSlot;
}

bool buildSlots(int texture)
{
    if (!setGadgetParentWindow(kBarWindow)) {
        return false;
    }
    createImageButton(kArrowGadget, 0, 0, kArrowWidth, kBarHeight,
                      appState.barShown ? kImageArrowShown : kImageArrowParked, std::string());
    int k = 0;
    for (int x = kFirstSlotX; x <= appState.desktopWidth - kSlotSize; x += kSlotPitch) {
        createImageButton(kFirstSlotGadget + k, x, 0, kSlotSize, kSlotSize, slotButtonImage(k, texture),
                          slotButtonName(k));
        ++k;
    }
    // A screen narrower than before has fewer slots.
    for (int gone = k; gone < appState.slotCount; ++gone) {
        destroyGadget(kFirstSlotGadget + gone);
    }
    appState.slotCount = k;
    return true;
}

// Written so that no sum can overflow, whatever number a file holds.
bool isSlotGadget(int gadget)
{
    return gadget >= kFirstSlotGadget && gadget - kFirstSlotGadget < appState.slotCount;
}

int slotGadget(int slot)
{
    return slot >= 0 && slot < appState.slotCount ? kFirstSlotGadget + slot : -1;
}
