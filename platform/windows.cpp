// Numbered top-level windows, their two window procedures, and the event
// wait that turns every message of the GUI thread into one event.
#include "platform/internal.h"
#include "platform/platform.h"

#include <vector>

WindowRecord windowTable[kMaxWindows];

static const char* const kBarClass = "OrniloBar";
static const char* const kDialogClass = "OrniloDialog";

// Events raised inside a dispatch (clicks, menu choices, close requests)
// wait here until the event wait hands them out, one per call, in order.
// A modal loop (a menu, a message box) dispatches many messages before the
// event wait runs again, so the queue grows as far as it must: no event is
// dropped.
static std::vector<Event> pendingEvents;
static size_t pendingHead = 0;

void queueEvent(int kind, int number, int window, WPARAM param)
{
    pendingEvents.push_back(Event{kind, number, window, param});
}

static bool takeEvent(Event& event)
{
    if (pendingHead == pendingEvents.size()) {
        return false;
    }
    event = pendingEvents[pendingHead++];
    if (pendingHead == pendingEvents.size()) {
        pendingEvents.clear();
        pendingHead = 0;
    }
    return true;
}

static bool validWindowNumber(int number)
{
    return number >= 0 && number < kMaxWindows;
}

HWND windowHandle(int number)
{
    return validWindowNumber(number) ? windowTable[number].handle : nullptr;
}

int windowNumber(HWND window)
{
    for (HWND w = window; w; w = GetParent(w)) {
        for (int n = 0; n < kMaxWindows; ++n) {
            if (windowTable[n].handle && windowTable[n].handle == w) {
                return n;
            }
        }
    }
    return -1;
}

static bool eraseBackground(HWND window, HDC dc)
{
    int number = windowNumber(window);
    if (number < 0 || !windowTable[number].background) {
        return false;
    }
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, windowTable[number].background);
    return true;
}

// Clicks and menu choices arrive as WM_COMMAND: a menu sends no control
// handle, a button does.
static void commandToEvent(HWND window, WPARAM wParam, LPARAM lParam)
{
    int number = windowNumber(window);
    if (lParam == 0) {
        if (HIWORD(wParam) == 0) {
            queueEvent(kEventMenu, LOWORD(wParam), number, wParam);
        }
        return;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        queueEvent(kEventGadget, LOWORD(wParam), number, wParam);
    }
}

// Explorer says "TaskbarCreated" to every top-level window when it starts.
static UINT shellRestartedMessage = 0;

// Clicks, menu choices and close requests become events in both classes.
// Explorer's news may come sent rather than posted, so it is posted on to
// the queue, where a menu's own loop may dispatch it too: it becomes an
// event when it is dispatched.
static bool raiseEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (shellRestartedMessage != 0 && message == shellRestartedMessage) {
        PostMessageA(window, kEventShellRestarted, 0, 0);
        return true;
    }
    if (message == kEventShellRestarted) {
        queueEvent(kEventShellRestarted, 0, windowNumber(window), wParam);
        return true;
    }
    switch (message) {
    case WM_COMMAND:
        commandToEvent(window, wParam, lParam);
        return true;
    case WM_CLOSE:
        queueEvent(kEventCloseWindow, 0, windowNumber(window), wParam);
        return true;
    }
    return false;
}

// The part of a window (screen rectangle) on the primary monitor, in the
// window's own coordinates; false when no part of it lies on another monitor.
static bool primaryMonitorPart(const RECT& window, const RECT& primary, const RECT& allMonitors, RECT& part)
{
    RECT onMonitors;
    RECT onPrimary;
    IntersectRect(&onMonitors, &window, &allMonitors);
    IntersectRect(&onPrimary, &window, &primary);
    if (EqualRect(&onMonitors, &onPrimary)) {
        return false;
    }
    part = onPrimary;
    OffsetRect(&part, -window.left, -window.top);
    if (IsRectEmpty(&part)) {
        SetRectEmpty(&part);  // as an empty region reports itself
    }
    return true;
}

// A bar parked over the right edge would lie across a monitor to the right
// of the primary one, over its windows, and take clicks there: wherever the
// window goes it keeps a region of what lies on the primary monitor. On one
// monitor it needs none, and gets none.
static void clipToPrimaryMonitor(HWND window)
{
    RECT outer;
    GetWindowRect(window, &outer);
    const RECT primary = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const RECT allMonitors = {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                              top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT part = {};
    bool needed = primaryMonitorPart(outer, primary, allMonitors, part);
    HRGN current = CreateRectRgn(0, 0, 0, 0);
    RECT currentBox = {};
    bool clipped = GetWindowRgn(window, current) != ERROR;
    GetRgnBox(current, &currentBox);
    DeleteObject(current);
    // Setting a region moves the window again: only a change is set.
    if (!needed && clipped) {
        SetWindowRgn(window, nullptr, TRUE);
    }
    if (needed && !(clipped && EqualRect(&currentBox, &part))) {
        SetWindowRgn(window, CreateRectRgnIndirect(&part), TRUE);
    }
}

static LRESULT CALLBACK barWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (raiseEvent(window, message, wParam, lParam)) {
        return 0;
    }
    if (message == WM_WINDOWPOSCHANGED || message == WM_DISPLAYCHANGE) {
        clipToPrimaryMonitor(window);
    }
    // Both come as sent messages, which the event wait never sees: a posted
    // one stands for them, and becomes the event when it is dispatched, also
    // inside a menu's or a box's own loop.
    if (message == WM_DISPLAYCHANGE || (message == WM_SETTINGCHANGE && wParam == SPI_SETWORKAREA)) {
        PostMessageA(window, kEventDisplayChanged, 0, 0);
    }
    if (message == static_cast<UINT>(kEventDisplayChanged)) {
        queueEvent(kEventDisplayChanged, 0, windowNumber(window), wParam);
        return 0;
    }
    if (message == WM_ERASEBKGND && eraseBackground(window, reinterpret_cast<HDC>(wParam))) {
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The dialog also reports its trackbar: every notification is a gadget event.
static LRESULT CALLBACK dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (raiseEvent(window, message, wParam, lParam)) {
        return 0;
    }
    // A right click only opens the menu, which brings the bar forward; it
    // must not be spent on activating the dialog first (under Wine such a
    // click on the inactive dialog never arrived).
    if (message == WM_MOUSEACTIVATE && HIWORD(lParam) == WM_RBUTTONDOWN) {
        return MA_NOACTIVATE;
    }
    if (message == WM_HSCROLL && lParam) {
        queueEvent(kEventGadget, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), windowNumber(window), wParam);
        return 0;
    }
    // Keys go to the control, as in a dialog box, also after a switch back.
    if (message == WM_SETFOCUS && GetWindow(window, GW_CHILD)) {
        SetFocus(GetWindow(window, GW_CHILD));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerWindowClasses()
{
    shellRestartedMessage = RegisterWindowMessageA("TaskbarCreated");
    WNDCLASSA barClass = {};
    barClass.lpfnWndProc = barWindowProc;
    barClass.hInstance = programInstance;
    barClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    barClass.hIcon = LoadIcon(programInstance, MAKEINTRESOURCE(1));
    barClass.lpszClassName = kBarClass;
    RegisterClassA(&barClass);

    WNDCLASSA dialogClass = barClass;
    dialogClass.lpfnWndProc = dialogWindowProc;
    dialogClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    dialogClass.lpszClassName = kDialogClass;
    RegisterClassA(&dialogClass);
}

static bool storeWindow(int number, HWND handle)
{
    if (!handle) {
        return false;
    }
    windowTable[number].handle = handle;
    return true;
}

// Made in its final form, still hidden, so that it appears once and as it
// is: no taskbar button and no place in the task switcher, files may be
// dropped on it, and its children are not painted over.
bool openToolWindow(int number, int x, int y, int width, int height, unsigned color)
{
    if (!validWindowNumber(number)) {
        return false;
    }
    closeWindow(number);
    HWND handle = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES, kBarClass, "", WS_POPUP | WS_CLIPCHILDREN, x,
                                  y, width, height, nullptr, nullptr, programInstance, nullptr);
    if (!storeWindow(number, handle)) {
        return false;
    }
    windowTable[number].background = CreateSolidBrush(color);
    return true;
}

void showWindowInactive(int number)
{
    HWND handle = windowHandle(number);
    if (handle) {
        ShowWindow(handle, SW_SHOWNOACTIVATE);
    }
}

bool openDialogWindow(int number, int x, int y, int clientWidth, int clientHeight, const char* title)
{
    if (!validWindowNumber(number)) {
        return false;
    }
    closeWindow(number);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    RECT outer = {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&outer, style, FALSE);
    HWND handle = CreateWindowExA(0, kDialogClass, title, style, x, y, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, programInstance, nullptr);
    return storeWindow(number, handle);
}

void closeWindow(int number)
{
    HWND handle = windowHandle(number);
    if (!handle) {
        return;
    }
    destroyGadgetsOf(handle);
    if (windowTable[number].toolTips) {
        DestroyWindow(windowTable[number].toolTips);
    }
    DestroyWindow(handle);
    if (windowTable[number].background) {
        DeleteObject(windowTable[number].background);
    }
    windowTable[number] = WindowRecord{};
}

void moveWindowTo(int number, int x, int y)
{
    HWND handle = windowHandle(number);
    if (handle) {
        SetWindowPos(handle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void placeWindow(int number, int x, int y, int width, int height)
{
    HWND handle = windowHandle(number);
    if (handle) {
        SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void setWindowColor(int number, unsigned color)
{
    HWND handle = windowHandle(number);
    if (!handle) {
        return;
    }
    if (windowTable[number].background) {
        DeleteObject(windowTable[number].background);
    }
    windowTable[number].background = CreateSolidBrush(color);
    InvalidateRect(handle, nullptr, TRUE);
}

void releaseWindows()
{
    for (int n = 0; n < kMaxWindows; ++n) {
        closeWindow(n);
    }
}

// One message of the GUI thread is one event: the event it raised while
// being dispatched, or else the message itself under its own number.
void startTimer(int window, int timer, unsigned intervalMs)
{
    HWND handle = windowHandle(window);
    if (handle) {
        SetTimer(handle, static_cast<UINT_PTR>(timer), intervalMs, nullptr);
    }
}

Event waitEvent()
{
    Event event;
    if (takeEvent(event)) {
        return event;
    }
    MSG message;
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
        return Event{WM_QUIT, 0, -1, 0};
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (takeEvent(event)) {
        return event;
    }
    // Buttons ask for double clicks, so a second right press on the arrow or
    // a slot soon after the first comes as one: it is a right press all the same.
    UINT kind = message.message == WM_RBUTTONDBLCLK ? WM_RBUTTONDOWN : message.message;
    return Event{static_cast<int>(kind), 0, windowNumber(message.hwnd), message.wParam};
}
