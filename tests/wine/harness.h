// Drives the real ornilo.exe from another Windows process under Wine: starts
// it, finds its windows and message boxes, reads and dismisses them, and
// prepares and reads the profile files through the store's own functions.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace harness {

// The built ornilo.exe (ORNILO_EXE, a Unix or Windows path) and its folder.
std::string orniloExe();
std::string orniloFolder();

// The size of the screen the test runs on, as asked for by its ctest entry
// (ORNILO_SCREEN=WxH); {0, 0} when not given.
SIZE requestedScreen();

// Polls until ready() holds or the time is up; true when it held.
bool waitUntil(const std::function<bool()>& ready, DWORD timeoutMs);

// Waits until the program has rebuilt the bar after a command: the slot
// button slotBefore (taken while the program was idle) is gone, and the
// program's GUI thread has come back to its message loop. Returns the new
// slot 0 button, or null when that did not happen in time.
// It never lists the bar's children while the program may be replacing
// them: under Wine 10 a child-window list taken while another process
// destroys those children sends the wineserver into an endless loop, and
// every program of the session stops (Wine 8 is not affected).
HWND waitForRebuild(HWND bar, HWND slotBefore, DWORD timeoutMs = 5000);

// Two round trips through a window's message loop: whatever was posted to
// it before the first (a drop, a menu choice) has been handled after the
// second. False when it did not answer within 10 s.
bool settle(HWND window);

// A folder of its own in the Windows temp folder holding a copy of
// ornilo.exe, with or without lang\germ_eng.lang; removed on destruction.
class ProgramCopy {
public:
    explicit ProgramCopy(bool withLanguageFile);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    const std::string& exe() const { return exe_; }

private:
    std::string folder_;
    std::string exe_;
};

// One started ornilo.exe. The destructor closes any message box it left
// open and ends it if it still runs, so no test leaves a process behind.
// A box that box() or waitForBox() never handed to the test (a crash
// report after a fault on a worker thread, say) fails the test, with its
// title and text.
class Program {
public:
    // Started in folder as its current directory (its own folder when empty).
    explicit Program(const std::string& exe = orniloExe(), const std::string& arguments = "",
                     const std::string& folder = "");
    // Started by its full wide name, which the code page need not hold.
    explicit Program(const std::wstring& exe);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD pid() const { return pid_; }
    bool running() const;
    // Waits for the end of the process; true and its exit code if it ended.
    bool waitForExit(DWORD timeoutMs, DWORD* exitCode);
    // The visible top-level "OrniloBar" window of this process, or null.
    HWND bar() const;
    HWND waitForBar(DWORD timeoutMs = 10000) const;
    // Any visible top-level window of this process (class in *className).
    HWND anyWindow(std::string* className = nullptr) const;
    // A message box ("#32770") of this process with exactly this title.
    HWND box(const std::string& title) const;
    HWND waitForBox(const std::string& title, DWORD timeoutMs = 10000) const;
    // A visible top-level window of this process with this class and
    // title, or null.
    HWND window(const std::string& className, const std::string& title) const;
    HWND waitForWindow(const std::string& className, const std::string& title, DWORD timeoutMs = 10000) const;
    // The topmost open popup menu ("#32768") of this process, or null.
    HWND openMenu() const;
    // A control message whose answer is a RECT written to memory the
    // control's own process can reach; false when it did not answer.
    bool askRect(HWND control, UINT message, WPARAM wParam, RECT& rect) const;
    // The tool tip the program's tool-tip windows hold for this control, in
    // the ANSI code page; false when none holds one.
    bool toolTip(HWND control, std::string& text) const;
    // Starts a thread in the program at an address that cannot run: a
    // real fault on a worker thread of the program.
    bool injectFault();
    // Starts a thread in the program that calls itself until its stack is
    // used up: a real stack overflow on a worker thread of the program.
    bool injectStackOverflow();
    // Has the program's GUI thread run into the same recursion.
    bool overflowGuiThreadStack();
    // Makes the program's GUI thread jump to address 0 where it waits for
    // its next message: a real fault on that thread.
    bool faultGuiThread();
    // True when the program runs as a 32-bit process under WoW64: its code
    // then runs in the 32-bit context of its threads.
    bool isWow64() const;
    void kill();

private:
    void* placeRecursion();
    void failOnUnaskedBox(HWND box) const;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    mutable std::vector<HWND> askedBoxes_;
};

// What a message box shows, read from outside its process.
enum class BoxIcon { None, Warning, Error, Information, Question, Unknown };
const char* iconName(BoxIcon icon);

std::string windowText(HWND window);
std::string className(HWND window);
std::string boxText(HWND box);
BoxIcon boxIcon(HWND box);
// Presses the box's OK button.
void dismissBox(HWND box);
// Waits for the program's box with this title, checks its text (unless
// null) and icon, and presses OK; a test failure when there is none.
void expectBoxAndDismiss(Program& program, const char* title, const char* text, BoxIcon icon);
// Waits up to 10 s for the program's end and checks its exit code is 0.
void expectEndsWithZero(Program& program);

// Runs xdotool, the real X mouse and keyboard, with these arguments (for
// example "mousemove 10 20 click 3") and waits until it has ended; false,
// with a test failure, when it could not be run or did not end.
bool xdotool(const std::string& arguments);
// A real click of this mouse button (1 left, 3 right) at a screen point.
void clickAt(int x, int y, int button = 1);
// The X input made before this call (xdotool has ended) has been taken from
// the queue of window's thread, and what it raised there has been done,
// when this returns true: the thread reads the X events waiting for it
// whenever it wakes, and takes a paint only once no input waits, so window
// (one that paints a client area of its own: a button, a dialog) is marked
// for painting and its paint waited for (up to 5 s). Works while every
// window of the program is disabled, when input has no effect to see.
bool waitForInputHandled(HWND window);
// Without a window manager the X keyboard focus stays with the window that
// took it last, or goes where the mouse is, even when the program makes
// another window active: gives it to this top-level window, as a window
// manager would, and waits until the program's keyboard focus is on
// control (when given); false when it is not within 5 s.
bool giveKeyboardTo(HWND window, HWND control = nullptr);

// The screen's pixels in this rectangle, row by row (read in one copy).
std::vector<COLORREF> screenPixels(const RECT& area);

// The bar's opacity as the window manager is told it (0xEE: not layered).
BYTE barAlpha(HWND bar);
// Real mouse on a slider of the program: presses on its thumb and moves to
// screen x in steps; lets go when asked.
void dragSliderThumb(const Program& program, HWND slider, int x, bool release);
// The slider's position as it reports it.
int sliderPosition(HWND slider);
// Waits until a drag that let go is over: the slider has left position
// from and no longer holds the mouse, so every step of the drag has been
// taken (the release comes after them).
bool waitForDragEnd(HWND slider, int from, DWORD timeoutMs = 5000);
// The Startup folder of the test prefix (where the autostart shortcut goes).
std::string startupFolder();

// Chooses a menu item that rebuilds the bar (posted as the menu would) and
// waits until the rebuild has replaced the slot buttons and the program is
// back in its loop, that is, until the command is done; false when that did
// not happen in time.
bool chooseRebuildingItem(HWND bar, int item, DWORD timeoutMs = 5000);

// Opens the program's popup menu with a real right click on the bar's
// arrow, walks down with the real keyboard to the item at this place (from
// 1, above the first separator) and, with intoSubmenu, into its submenu's
// first item, and reads from the screen whether that item carries a check
// mark. Closes the menu again. Fails the test when the menu or the item is
// not seen.
bool menuMarkOfItem(Program& program, HWND bar, int place, bool intoSubmenu);

// A top-level window of this process made by create on a thread of its
// own, which answers its messages until the object goes; made hung, the
// thread stops answering until release().
class ThreadWindow {
public:
    explicit ThreadWindow(std::function<HWND()> create, bool hung = false);
    ~ThreadWindow();
    ThreadWindow(const ThreadWindow&) = delete;
    ThreadWindow& operator=(const ThreadWindow&) = delete;
    HWND window() const { return window_; }
    void release() { SetEvent(release_); }

private:
    static DWORD WINAPI run(LPVOID self);
    std::function<HWND()> create_;
    HANDLE release_;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// A stand-in for the shell's desktop-icons window ("Program Manager"),
// which plain Wine lacks. Its own thread answers messages, so that the
// program's ShowWindow calls on it never wait on the test; made hung, it
// stops answering, as a hung Explorer does, until release().
class DesktopIconsWindow {
public:
    explicit DesktopIconsWindow(bool visible = true, bool hung = false);
    HWND window() const { return thread_.window(); }
    bool visible() const { return IsWindowVisible(window()) != FALSE; }
    void show(bool visible) { ShowWindow(window(), visible ? SW_SHOW : SW_HIDE); }
    void release() { thread_.release(); }

private:
    ThreadWindow thread_;
};

// Stand-ins for the shell's icon view ("SHELLDLL_DefView"), which holds the
// desktop icons: on XP inside "Program Manager" (inProgramManager), on
// Windows 8 and later, once the background has changed, inside a separate
// top-level "WorkerW" while "Program Manager" holds none. Each window has
// its own thread, as DesktopIconsWindow.
class DesktopIconView {
public:
    explicit DesktopIconView(bool inProgramManager);
    HWND programManager() const { return manager_.window(); }
    HWND view() const;
    HWND worker() const { return worker_ ? worker_->window() : nullptr; }
    // The view's own visibility flag, and whether it shows on the screen
    // (its own flag and all its parents').
    bool viewFlagSet() const { return (GetWindowLongA(view(), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool iconsVisible() const { return IsWindowVisible(view()) != FALSE; }

private:
    ThreadWindow manager_;
    std::unique_ptr<ThreadWindow> worker_;
};

// What Explorer says to every top-level window when it has started.
UINT taskbarCreatedMessage();

// A top-level window's place on the screen, and whether it is always on top.
RECT windowRect(HWND window);
bool isTopmost(HWND window);

// The user's profile folder (where the program keeps its files), with a
// trailing backslash, and the full paths of its files there.
std::string userProfileFolder();
std::string settingsFile();           // "ornisettings.ini"
std::string settingsTemporaryFile();  // "ornisettings2.ini"
std::string entriesFile();            // "icons.orni"
std::string entriesTemporaryFile();   // "icons2.orni"
bool fileExists(const std::string& path);
// Every byte of a file, or "<unreadable>" when it cannot be read, so that a
// missing file never passes for an empty one.
std::string fileBytes(const std::string& path);
// A file, not a folder.
bool isFile(const std::string& path);
// The folder part of a Windows path, with its trailing backslash.
std::string folderOf(const std::string& path);
// Notices any write of a file, also one that leaves its bytes as they were:
// its time of last write is set far back at the start and must stay there.
class WriteWatch {
public:
    explicit WriteWatch(const std::string& path);
    bool written() const;

private:
    std::string path_;
};
// Deletes a folder (ending in a backslash) with everything in it, also
// names outside the code page.
void removeFolder(const std::string& folder);
// Deletes the program's files from the profile folder (a first run follows).
void clearProfile();
// Deciphered lines of the settings file; false when it cannot be read.
bool readSettingsLines(std::vector<std::string>& lines);
// The value text of one key in the deciphered settings file, or "<none>".
std::string settingValue(const std::string& key);
// Writes the settings file enciphered, as the program would have.
void writeSettingsLines(const std::vector<std::string>& lines);
// The first-run lines with some values replaced, e.g. {{"sticky", "1"}}.
std::vector<std::string> settingsWith(const std::vector<std::pair<std::string, std::string>>& values);

// Ends every ornilo.exe of this Wine session (left over by a crashed test).
void endStrayPrograms();

// Checks that the test runs on the screen its ctest entry asked for.
#define ASSERT_ON_SCREEN(width, height)                                  \
    do {                                                                 \
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), (width)) << "screen width";  \
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), (height)) << "screen height"; \
    } while (0)

// Start state for each test: no program running, no profile files.
class OrniloTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A test that starts the program on a settings file of its choosing.
class ProgramTest : public OrniloTest {
protected:
    // Ends an earlier start, writes the settings file with these values (the
    // first-run values elsewhere), starts the program and waits for its bar.
    void start(const std::vector<std::pair<std::string, std::string>>& values);
    // A command that rebuilds the bar, posted as the menu would, and its rebuild.
    void chooseRebuilding(int item);

    std::unique_ptr<Program> program_;
    HWND bar_ = nullptr;
};

}  // namespace harness
