// The yardstick of a rebuild: a window as wide as the screen at its top
// edge, 40 px high like the slid-in bar, holding 44 image buttons laid out
// as the bar's slots at 1920 px. Each WM_COMMAND destroys them, makes them
// again, sets a picture on each and paints each, before the program takes
// its next message: the least a rebuild of the bar's buttons has to do.
#include <windows.h>

static const char kWindowClass[] = "OrniloBenchRebuild";
static const int kButtons = 44;
static HWND buttons[kButtons];
static HBITMAP picture;

static void rebuildButtons(HWND window)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (int k = 0; k < kButtons; ++k) {
        if (buttons[k]) DestroyWindow(buttons[k]);
        buttons[k] = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP,
                                     23 + 43 * k, 0, 40, 40, window,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + k)), instance, nullptr);
        SendMessageA(buttons[k], BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
        UpdateWindow(buttons[k]);
    }
}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && lParam == 0) {
        rebuildButtons(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    windowClass.hbrBackground = CreateSolidBrush(RGB(138, 197, 255));
    RegisterClassA(&windowClass);
    int width = GetSystemMetrics(SM_CXSCREEN);
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP | WS_VISIBLE, 0, 0, width, 40,
                                  nullptr, nullptr, instance, nullptr);
    // A picture with content, as a texture is.
    HDC screen = GetDC(nullptr);
    picture = CreateCompatibleBitmap(screen, 40, 40);
    HDC drawing = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(drawing, picture);
    RECT all = {0, 0, 40, 40};
    FillRect(drawing, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SelectObject(drawing, old);
    DeleteDC(drawing);
    ReleaseDC(nullptr, screen);
    rebuildButtons(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
