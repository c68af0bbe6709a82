// Numbered child controls: image buttons, the trackbar, and their tool tips.
#include <windows.h>
#include <commctrl.h>

#include "platform/internal.h"
#include "platform/platform.h"

struct GadgetRecord {
    HWND handle;
    int window;        // number of the window it lives in
    HICON icon;        // an icon handed over with setGadgetIcon, shown until replaced
    bool held;         // made while painting was held: shown when it is let go
    bool tipped;       // has a tool tip, which sees its mouse messages
    std::string name;  // its window text
};

static GadgetRecord gadgetTable[kMaxGadgets];
static int currentGadgetWindow = -1;
static bool paintingHeld = false;

static bool validGadgetNumber(int number)
{
    return number >= 0 && number < kMaxGadgets;
}

HWND gadgetHandle(int number)
{
    return validGadgetNumber(number) ? gadgetTable[number].handle : nullptr;
}

static void dropToolTip(int number)
{
    HWND handle = gadgetHandle(number);
    HWND tips = handle ? windowTable[gadgetTable[number].window].toolTips : nullptr;
    if (!tips || !gadgetTable[number].tipped) {
        return;
    }
    TOOLINFOA info = {};
    info.cbSize = sizeof(info);
    info.hwnd = GetParent(handle);
    info.uId = reinterpret_cast<UINT_PTR>(handle);
    SendMessageA(tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    gadgetTable[number].tipped = false;
}

// A picture button does not draw its text: the text is the name that the
// system's accessibility layer gives the button, so a screen reader says
// what the tool tip shows. Set as the default window procedure sets it:
// the button's own handler would first fill its label area with the
// background and repaint, a flash over the picture.
static void nameGadget(int number, const std::string& text)
{
    HWND handle = gadgetHandle(number);
    if (handle && gadgetTable[number].name != text) {
        DefWindowProcA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        gadgetTable[number].name = text;
    }
}

void removeGadgetToolTip(int number)
{
    dropToolTip(number);
    nameGadget(number, "");
}

static void freeGadget(int number)
{
    if (!gadgetHandle(number)) {
        return;
    }
    dropToolTip(number);
    DestroyWindow(gadgetTable[number].handle);
    if (gadgetTable[number].icon) {
        DestroyIcon(gadgetTable[number].icon);
    }
    gadgetTable[number] = GadgetRecord{};
}

void destroyGadget(int number)
{
    freeGadget(number);
}

void destroyGadgetsOf(HWND parent)
{
    for (int n = 0; n < kMaxGadgets; ++n) {
        if (gadgetTable[n].handle && GetParent(gadgetTable[n].handle) == parent) {
            freeGadget(n);
        }
    }
}

void releaseGadgets()
{
    for (int n = 0; n < kMaxGadgets; ++n) {
        freeGadget(n);
    }
}

bool setGadgetParentWindow(int window)
{
    if (!windowHandle(window)) {
        return false;
    }
    currentGadgetWindow = window;
    return true;
}

// The common controls are loaded when the first tool tip or trackbar is
// made, after the bar is on screen.
static void useCommonControls()
{
    static bool registered = false;
    if (!registered) {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
        registered = InitCommonControlsEx(&controls) != FALSE;
    }
}

// Windows whose gadgets are replaced while painting is held draw nothing
// until the release: no gadget destroyed or made costs a repaint of its
// place or a new visible region on the way.
static bool frozen[kMaxWindows] = {};

static bool hasGadgets(int window)
{
    for (const GadgetRecord& gadget : gadgetTable) {
        if (gadget.handle && gadget.window == window) {
            return true;
        }
    }
    return false;
}

// Only a window that already holds gadgets: the first ones are made in a
// window just shown, which a freeze would hide again from everyone who
// asks whether it is visible, until the release.
static void freezeWhileHeld(int window)
{
    if (paintingHeld && !frozen[window] && hasGadgets(window)) {
        SendMessageA(windowHandle(window), WM_SETREDRAW, FALSE, 0);
        frozen[window] = true;
    }
}

static HWND createGadget(int number, const char* className, DWORD style, int x, int y, int width, int height,
                         const std::string& name)
{
    HWND parent = windowHandle(currentGadgetWindow);
    if (!validGadgetNumber(number) || !parent) {
        return nullptr;
    }
    freezeWhileHeld(currentGadgetWindow);
    freeGadget(number);
    // Made visible at once even while painting is held: nothing is painted
    // before the release paints the window (no message is taken meanwhile),
    // and showing each one later would cost a round trip more per gadget.
    HWND handle = CreateWindowExA(0, className, name.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                  parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)), programInstance,
                                  nullptr);
    std::string given = name;
    // A name too long for the system (Wine refuses a window of megabytes of
    // text) must not cost the button: it is made unnamed, as before a name.
    if (!handle && !name.empty()) {
        given.clear();
        handle = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)), programInstance, nullptr);
    }
    if (handle) {
        gadgetTable[number] = GadgetRecord{handle, currentGadgetWindow, nullptr, paintingHeld, false, given};
    }
    return handle;
}

void holdGadgetPainting()
{
    paintingHeld = true;
}

// Every gadget made meanwhile appears at once, and each window with new
// gadgets is painted once, background and gadgets together.
void releaseGadgetPainting()
{
    paintingHeld = false;
    bool repaint[kMaxWindows] = {};
    for (GadgetRecord& gadget : gadgetTable) {
        if (gadget.handle && gadget.held) {
            gadget.held = false;
            repaint[gadget.window] = true;
        }
    }
    for (int window = 0; window < kMaxWindows; ++window) {
        if (frozen[window] && windowHandle(window)) {
            SendMessageA(windowHandle(window), WM_SETREDRAW, TRUE, 0);
        }
        frozen[window] = false;
        if (repaint[window] && windowHandle(window)) {
            RedrawWindow(windowHandle(window), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
    }
}

// The tool tips see the pointer through the buttons' own procedure, which
// hands them every mouse message, in whatever loop it is dispatched (a
// modal one included). The common controls' own way (TTF_SUBCLASS) looks up
// its subclass record, a window property, for every message of the button:
// under Wine a round trip to its server each, most of a rebuild's paint.
static WNDPROC buttonProcedure = nullptr;

static bool isMouseMessage(UINT message)
{
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
           message == WM_MBUTTONDOWN || message == WM_MBUTTONUP || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONUP;
}

static void relayToToolTips(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    int number = GetDlgCtrlID(button);
    if (!validGadgetNumber(number) || gadgetTable[number].handle != button || !gadgetTable[number].tipped) {
        return;
    }
    HWND tips = windowTable[gadgetTable[number].window].toolTips;
    if (tips) {
        MSG relayed = {button, message, wParam, lParam, 0, {0, 0}};
        SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
}

static LRESULT CALLBACK imageButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (isMouseMessage(message)) {
        relayToToolTips(button, message, wParam, lParam);
    }
    // The buttons have no frame: there is nothing to paint outside their
    // client area, and the default painting of it takes a DC of the window
    // (under Wine a question to its server, and one more DC to give back).
    if (message == WM_NCPAINT) {
        return 0;
    }
    return CallWindowProcA(buttonProcedure, button, message, wParam, lParam);
}

bool createImageButton(int number, int x, int y, int width, int height, int image, const std::string& name)
{
    HWND handle = createGadget(number, "BUTTON", BS_PUSHBUTTON | BS_BITMAP, x, y, width, height, name);
    if (!handle) {
        return false;
    }
    // An ANSI procedure over an ANSI window: nothing to tell Wine's server.
    WNDPROC own = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(handle, GWLP_WNDPROC,
                                                              reinterpret_cast<LONG_PTR>(imageButtonProc)));
    if (!buttonProcedure) {
        buttonProcedure = own;
    }
    setGadgetImage(number, image);
    return true;
}

bool createTrackBar(int number, int x, int y, int width, int height, int minimum, int maximum)
{
    useCommonControls();
    HWND handle = createGadget(number, TRACKBAR_CLASSA, TBS_HORZ, x, y, width, height, std::string());
    if (!handle) {
        return false;
    }
    SendMessageA(handle, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageA(handle, TBM_SETRANGEMAX, TRUE, maximum);
    return true;
}

// A button shows either a bitmap or an icon; its style must say which.
static void showOnButton(HWND button, bool isIcon, HANDLE picture)
{
    LONG_PTR old = GetWindowLongPtrA(button, GWL_STYLE);
    LONG_PTR style = (old & ~static_cast<LONG_PTR>(BS_BITMAP | BS_ICON)) | (isIcon ? BS_ICON : BS_BITMAP);
    // Under Wine each style change is a round trip to its server: a rebuild
    // sets a picture on every slot, mostly of the kind it already shows.
    if (style != old) {
        SetWindowLongPtrA(button, GWL_STYLE, style);
    }
    SendMessageA(button, BM_SETIMAGE, isIcon ? IMAGE_ICON : IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    // While painting is held, the release paints it.
    if ((old & WS_VISIBLE) && !paintingHeld) {
        InvalidateRect(button, nullptr, TRUE);
        UpdateWindow(button);
    }
}

// The icon handed over last is released once the button no longer shows it.
static void keepIcon(int number, HICON icon)
{
    HICON old = gadgetTable[number].icon;
    gadgetTable[number].icon = icon;
    if (old && old != icon) {
        DestroyIcon(old);
    }
}

void setGadgetImage(int number, int image)
{
    HWND button = gadgetHandle(number);
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    if (!button || !imageHandles(image, bitmap, icon)) {
        return;
    }
    showOnButton(button, icon != nullptr, icon ? static_cast<HANDLE>(icon) : static_cast<HANDLE>(bitmap));
    keepIcon(number, nullptr);
}

void setGadgetIcon(int number, HICON icon)
{
    HWND button = gadgetHandle(number);
    if (!button) {
        if (icon) {
            DestroyIcon(icon);
        }
        return;
    }
    showOnButton(button, true, icon);
    keepIcon(number, icon);
}

static HWND toolTipsOf(int window)
{
    WindowRecord& record = windowTable[window];
    if (!record.toolTips) {
        useCommonControls();
        // Always-tip: shown even while the bar is not the active window;
        // no-prefix: an ampersand in a path is shown as it is.
        record.toolTips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                          CW_USEDEFAULT, CW_USEDEFAULT, record.handle, nullptr, programInstance,
                                          nullptr);
    }
    return record.toolTips;
}

void setGadgetToolTip(int number, const std::string& text)
{
    HWND handle = gadgetHandle(number);
    if (!handle) {
        return;
    }
    dropToolTip(number);
    nameGadget(number, text);
    HWND tips = toolTipsOf(gadgetTable[number].window);
    if (!tips) {
        return;
    }
    TOOLINFOA info = {};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND;
    info.hwnd = GetParent(handle);
    info.uId = reinterpret_cast<UINT_PTR>(handle);
    info.lpszText = const_cast<char*>(text.c_str());
    gadgetTable[number].tipped = SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
}

int gadgetState(int number)
{
    HWND handle = gadgetHandle(number);
    return handle ? static_cast<int>(SendMessageA(handle, TBM_GETPOS, 0, 0)) : 0;
}

void setGadgetState(int number, int value)
{
    HWND handle = gadgetHandle(number);
    if (handle) {
        SendMessageA(handle, TBM_SETPOS, TRUE, value);
    }
}

bool gadgetScreenRect(int number, RECT& rect)
{
    HWND handle = gadgetHandle(number);
    return handle && GetWindowRect(handle, &rect);
}
