// The GUI runtime under the program: numbered windows, gadgets, images and
// a popup menu, one event wait, threads, message boxes and a few system
// queries. Re-creating an object under a used number replaces it; an
// operation on a number without an object does nothing.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

void initPlatform();
void releasePlatform();

// --- windows -------------------------------------------------------------
// A borderless tool window of that colour, accepting dropped files, hidden
// until shown. It shows and takes clicks on the primary monitor only,
// wherever it moves.
bool openToolWindow(int number, int x, int y, int width, int height, unsigned color);
void showWindowInactive(int number);  // shown without taking the focus
bool openDialogWindow(int number, int x, int y, int clientWidth, int clientHeight, const char* title);
void closeWindow(int number);
HWND windowHandle(int number);
int windowNumber(HWND window);  // the numbered window of window or its parent, -1 if none
void moveWindowTo(int number, int x, int y);  // same size, no activation, same z-order
void placeWindow(int number, int x, int y, int width, int height);  // no activation, same z-order
void setWindowColor(int number, unsigned color);
// A timer of the numbered window: its event comes every intervalMs while
// the loop has nothing else to do.
void startTimer(int window, int timer, unsigned intervalMs);

// --- gadgets -------------------------------------------------------------
// Gadgets created from here on are children of this numbered window.
bool setGadgetParentWindow(int window);
// Gadgets made while painting is held stay unseen, and so do the pictures
// set on them; the window shows its old face until the release shows them
// all in one repaint.
void holdGadgetPainting();
void releaseGadgetPainting();
// Made with its name already, as a tool tip set later names it (see below):
// renaming every new slot would cost a round trip more per slot under Wine.
bool createImageButton(int number, int x, int y, int width, int height, int image, const std::string& name);
void destroyGadget(int number);
bool createTrackBar(int number, int x, int y, int width, int height, int minimum, int maximum);
void setGadgetImage(int number, int image);
// The gadget takes icon over: it is destroyed when the gadget's picture is
// replaced or the gadget destroyed (also when there is no such gadget).
void setGadgetIcon(int number, HICON icon);
// The tool tip is also the gadget's window text, its name for screen readers.
void setGadgetToolTip(int number, const std::string& text);
void removeGadgetToolTip(int number);
int gadgetState(int number);
void setGadgetState(int number, int value);
HWND gadgetHandle(int number);
bool gadgetScreenRect(int number, RECT& rect);

// --- images --------------------------------------------------------------
// A BMP file or an ICO file (its first image) held in memory.
bool loadImageFromMemory(int number, const void* data, size_t size);
bool loadResourceImage(int number, int resourceId);
bool createImage(int number, int width, int height);  // display format, black
void freeImage(int number);
bool isImage(int number);
HDC startDrawing(int number);
void stopDrawing();
void drawBox(int x, int y, int width, int height, unsigned color);
void drawImage(int image, int x, int y);
void drawIcon(HICON icon, int x, int y);  // natural size, with its mask

// --- the popup menu ------------------------------------------------------
bool createPopupMenu(int number);
void openSubMenu(const std::string& title);
void closeSubMenu();
void addMenuItem(int item, const std::string& text);
void addMenuSeparator();
void setMenuItemState(int menu, int item, bool checked);
bool menuItemState(int menu, int item);
void displayPopupMenu(int menu, int window, int x, int y);

// --- events --------------------------------------------------------------
// Event kinds the event wait returns
const int kEventGadget = 13100;
const int kEventMenu = 13101;
const int kEventCloseWindow = 16;     // WM_CLOSE
const int kEventFilesDropped = 563;   // WM_DROPFILES
const int kEventRightButtonDown = 516;  // WM_RBUTTONDOWN
// The display or the work area changed (WM_DISPLAYCHANGE, or
// WM_SETTINGCHANGE for SPI_SETWORKAREA): the bar window's event.
const int kEventDisplayChanged = WM_APP + 2;
const int kEventTimer = 275;          // WM_TIMER, the timer's number in param

struct Event {
    int kind;     // event code, or the system message number
    int number;   // gadget number or menu item
    int window;   // numbered window, -1 if none
    WPARAM param; // the message's first parameter
};
Event waitEvent();
// Explorer has started again ("TaskbarCreated"): its windows are new.
const int kEventShellRestarted = WM_APP + 1;

// --- the desktop icons ----------------------------------------------------
// The shell's desktop icons, wherever it keeps them now; hidden and shown
// without waiting for the shell.
void hideDesktopIcons();
void showDesktopIcons();

// --- threads, boxes, system ----------------------------------------------
void startThread(void (*procedure)());
// The last-write time of a file (0 unless found). A file on a drive that is
// not a local disk (removable, network, a share) is asked on a worker,
// waited for at most waitMs; while that worker waits on, the drive answers
// unreachable at once.
// A file that says its data is not on the disk (kept online only by a cloud
// store such as OneDrive, or moved away to slower storage) answers
// FileOnlineOnly: reading it would first fetch all of it.
enum FileAnswer { FileFound, FileMissing, FileUnreachable, FileOnlineOnly };
FileAnswer fileWriteTime(const std::string& path, DWORD waitMs, unsigned long long& written);
// The same test for a file asked at once (one on a drive that answers).
bool isOnlineOnly(const std::string& path);
// The attributes of a file or folder (INVALID_FILE_ATTRIBUTES unless
// found), asked the same way.
FileAnswer fileAttributes(const std::wstring& path, DWORD waitMs, DWORD& attributes);
enum BoxIcon { NoBoxIcon, WarningBoxIcon };
void messageBox(const char* title, const char* text, BoxIcon icon);
// The same box, without an icon, shown while faultingThread is stopped: its
// windows are neither the owner nor disabled.
void faultBox(const char* title, const char* text, DWORD faultingThread);
bool resourceData(int resourceId, const void*& data, size_t& size);
std::string executablePath();
std::string userProfileFolder();  // ends in a backslash, empty when unknown
// The user's Startup folder as the registry names it, without a trailing
// backslash; empty when it names none that exists. The look at the folder
// is bounded as fileAttributes' is: unreachable gives the name with the
// answer FileUnreachable.
std::string registeredStartupFolder(DWORD waitMs, FileAnswer& answer);
// A wide name for the ANSI functions: the name itself when the code page
// holds it, else its short (8.3) name, which opens the same file; the
// lossy form when the file has no short name.
std::string ansiPath(const std::wstring& wide);
// The same, false (with the lossy form) when the name has neither form:
// the ANSI functions open no file by it.
bool openableAnsiPath(const std::wstring& wide, std::string& plain);
// For tests: no file has a short name, as on a volume made without them.
void refuseShortNames(bool refused);
std::string ansiText(const std::wstring& wide);  // lossy: unknown characters become '?'
std::wstring wideText(const std::string& text);  // from the ANSI code page
// Whether a file name ends in this extension (".exe"), letter case aside,
// as Windows compares names: "WINWORD.EXE" is a program.
bool hasExtension(const std::string& name, const char* extension);

// A 32-bit program on 64-bit Windows: a name in the system folder, as a
// 64-bit program sees it (through "Sysnative"); any other name, and every
// name elsewhere, as it is. Where there is no Sysnative the name stays and
// the file-system redirection is off for the calling thread until
// endNativeFiles. The stored names never change.
struct NativeFiles {
    bool redirectionOff;
    void* oldValue;
};
std::string beginNativeFiles(const std::string& path, NativeFiles& state);
void endNativeFiles(NativeFiles& state);
DWORD nativeFileAttributes(const std::string& path);  // GetFileAttributesA so
// For tests: 1 runs as under WOW64, 0 as not, -1 as the system says.
void overrideWow64(int wow64);

// The class of the running Windows: 50 Windows 2000, 60 XP, 65 Server 2003,
// 100 later or unknown (older systems have classes of their own).
int osVersionClass(bool known, unsigned long platformId, unsigned long major, unsigned long minor);
int osVersion();
void overrideOsVersion(int versionClass);  // 0: the real one again

// The full path of a file in the system folder, such as a system library
// (empty when the folder cannot be read): a bare name would be looked for
// in the program's folder first.
std::string systemLibraryPath(const char* name);
