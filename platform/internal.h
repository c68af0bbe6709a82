// Object tables shared by the platform's own files; not for the program.
#pragma once
#include <windows.h>

#include <string>

const int kMaxWindows = 16;
const int kMaxGadgets = 1024;
const int kMaxImages = 256;

struct WindowRecord {
    HWND handle;
    HBRUSH background;
    HWND toolTips;
};

extern WindowRecord windowTable[kMaxWindows];
extern HINSTANCE programInstance;

// The handles behind an image number; false when there is no image.
bool imageHandles(int number, HBITMAP& bitmap, HICON& icon);
// The popup menu behind a menu number; null when there is none.
HMENU menuHandle(int number);

void queueEvent(int kind, int number, int window, WPARAM param);
void registerWindowClasses();
void destroyGadgetsOf(HWND parent);
void releaseGadgets();
void releaseImages();
void releaseMenus();
void releaseWindows();
// Drops the current folder from the search for libraries loaded by name.
void limitLibrarySearch();
// The store reaches files under wideStoreStandIn() (a name with '?' for
// letters the code page lacks) by the wide name wideStoreFolder(); both end
// in a backslash, and both are empty while the profile folder has an ANSI
// form.
const std::string& wideStoreStandIn();
const std::wstring& wideStoreFolder();
