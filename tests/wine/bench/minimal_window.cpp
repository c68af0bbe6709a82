// The yardstick: the least a Win32 program does to show one window.
// Built three times: the second time (ORNILO_BENCH_IMPORTS) it also loads
// the system DLLs ornilo.exe imports (those it loads at start; the shell,
// COM, common controls and sound come at their first call), so that their
// loading can be told apart from the program's own start-up work; the third time
// (ORNILO_BENCH_BUTTONS) it then also creates 24 image buttons, as many as
// the bar has slots at 1024 px, the fixed work of Ornilo's first idle.
#include <windows.h>
#ifdef ORNILO_BENCH_IMPORTS
// Referenced, never called: enough to make the loader bring each DLL in.
void* volatile importedFunctions[] = {
    reinterpret_cast<void*>(&OpenProcessToken),
    reinterpret_cast<void*>(&CreateCompatibleDC),
};
static const char kWindowClass[] = "OrniloBenchImports";
#elif defined(ORNILO_BENCH_BUTTONS)
static const char kWindowClass[] = "OrniloBenchButtons";
#else
static const char kWindowClass[] = "OrniloBenchMinimal";
#endif

#ifdef ORNILO_BENCH_BUTTONS
// Laid out as the bar's slots: 40 x 40 at a pitch of 43, each with a picture.
static void createImageButtons(HWND window, HINSTANCE instance)
{
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    for (int k = 0; k < 24; ++k) {
        HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP,
                                      23 + 43 * k, 0, 40, 40, window,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + k)), instance, nullptr);
        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    }
}
#endif

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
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
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP | WS_VISIBLE, 100, 100,
                                  200, 40, nullptr, nullptr, instance, nullptr);
#ifdef ORNILO_BENCH_BUTTONS
    createImageButtons(window, instance);
#else
    (void)window;
#endif
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
