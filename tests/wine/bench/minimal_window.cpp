// The yardstick: the least a Win32 program does to show one window.
// Built twice: the second time (ORNILO_BENCH_IMPORTS) it also loads the
// system DLLs ornilo.exe imports, so that their loading can be told apart
// from the program's own start-up work.
#include <windows.h>
#ifdef ORNILO_BENCH_IMPORTS
#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>

// Referenced, never called: enough to make the loader bring each DLL in.
void* volatile importedFunctions[] = {
    reinterpret_cast<void*>(&InitCommonControlsEx), reinterpret_cast<void*>(&DragAcceptFiles),
    reinterpret_cast<void*>(&CoTaskMemFree),         reinterpret_cast<void*>(&PlaySoundA),
    reinterpret_cast<void*>(&OpenProcessToken),      reinterpret_cast<void*>(&CreateCompatibleDC),
};
static const char kWindowClass[] = "OrniloBenchImports";
#else
static const char kWindowClass[] = "OrniloBenchMinimal";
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
    CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP | WS_VISIBLE, 100, 100,
                    200, 40, nullptr, nullptr, instance, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
