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
    return position == 1 ? taskbarTop() - kBottomOffset : 0;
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
    // Looked up at run time so that the program starts where it is missing.
    HMODULE user = LoadLibraryA("User32.dll");
    if (!user) {
        return;
    }
    typedef BOOL(WINAPI * SetLayeredAttributes)(HWND, COLORREF, BYTE, DWORD);
    SetLayeredAttributes setLayered =
        reinterpret_cast<SetLayeredAttributes>(reinterpret_cast<void*>(GetProcAddress(user, "SetLayeredWindowAttributes")));
    if (setLayered) {
        setLayered(handle, 0, static_cast<BYTE>(alpha), 2);  // LWA_ALPHA
    }
    FreeLibrary(user);
}

bool openBarWindow()
{
    if (hasDockedY(settings.position)) {
        appState.barY = dockedY(settings.position);
    }
    int width = appState.desktopWidth;
    if (!openToolWindow(kBarWindow, width - kArrowWidth, appState.barY, width, kBarHeight, kBarColor)) {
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
                      appState.barShown ? kImageArrowShown : kImageArrowParked);
    int k = 0;
    for (int x = kFirstSlotX; x <= appState.desktopWidth - kSlotSize; x += kSlotPitch) {
        createImageButton(kFirstSlotGadget + k, x, 0, kSlotSize, kSlotSize, slotButtonImage(k, texture));
        ++k;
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
