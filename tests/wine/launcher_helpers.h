// Helpers for the launcher tests: a recorder program as launch target, the
// entry list file, clicks and menus from outside, and real X drops.
#pragma once

#include "tests/wine/harness.h"
#include "tests/wine/shortcut_file.h"
#include "tests/wine/unix_files.h"

// The platform layer's conversion from the ANSI code page (platform/platform.h).
std::wstring wideText(const std::string& text);

namespace harness {

// The value of an environment variable that ctest sets (a test fails
// without it), and the temp folder, ending in a backslash.
std::string environmentPath(const char* name);
std::string tempFolder();

// One start of the recorder program, as it wrote it down.
struct LaunchRecord {
    std::string program;      // the recorder copy that ran
    std::string commandLine;  // as the process got it
    std::string directory;    // its current directory
    int showCommand = -1;     // the SW_ value it was started with, -1 none
    unsigned long priority = 0;  // its priority class
};

// Points the recorder (ORNILO_RECORDER_LOG, inherited by every program the
// bar starts) at a fresh log file; removes it again on destruction.
class LaunchLog {
public:
    LaunchLog();
    ~LaunchLog();
    LaunchLog(const LaunchLog&) = delete;
    LaunchLog& operator=(const LaunchLog&) = delete;
    // The records in the order the processes were created.
    std::vector<LaunchRecord> records() const;
    // Waits until at least count records are there; the records then.
    std::vector<LaunchRecord> waitFor(size_t count, DWORD timeoutMs = 10000) const;
    void clear();

private:
    std::string path_;
};

// A folder of its own in the temp folder (the name may hold spaces and
// accented letters); removed with everything in it on destruction.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }  // ends in a backslash

private:
    std::string path_;
};

// The tests' recorder program (ORNILO_RECORDER) copied to folder + name.
std::string placeRecorder(const std::string& folder, const std::string& name);

// Default value of a key under HKEY_CLASSES_ROOT, set for one test and put
// back as it was (keys it had to create are deleted again).
class ClassesValue {
public:
    ClassesValue(const std::string& subkey, const std::string& value);
    ~ClassesValue();
    ClassesValue(const ClassesValue&) = delete;
    ClassesValue& operator=(const ClassesValue&) = delete;

private:
    std::string subkey_;
    std::string createdRoot_;
    bool hadValue_ = false;
    std::string oldValue_;
};

// The entry list file, written and read as the program does (enciphered).
void writeEntries(const std::vector<std::pair<std::string, std::string>>& entries);
std::vector<std::string> entryLines();

// The lines of the entry list file holding these entries.
std::vector<std::string> entryLinesOf(const std::vector<std::pair<std::string, std::string>>& entries);
// A shell link file to target, made through the shell link object.
void writeShortcut(const std::string& file, const std::string& target, const std::string& arguments,
                   const std::string& folder);
void writeShortcut(const std::string& file, const std::wstring& target, const std::string& arguments,
                   const std::string& folder);

// Names in the ANSI code page and in full.
using ::wideText;
// The short (8.3) name of an existing file, in the ANSI code page.
std::string shortPath(const std::wstring& path);
// Whether every character of text has a form in the ANSI code page.
bool fitsCodePage(const std::wstring& text);

// A click on slot button k, as the button reports it to the bar.
void clickSlot(HWND bar, int slot);
// The bar's arrow, which slides it in and out.
const int kArrowGadget = 11;
// Clicks the arrow (posted as the button reports it) and waits until the bar
// rests at x and the program is back in its loop; false when it did not.
bool slideTo(HWND bar, int x);
// slideTo(bar, 0): the whole bar on the screen.
bool slideIn(HWND bar);
// The centre of slot k on the screen.
POINT slotCentre(HWND bar, int slot);
// Slots whose picture is not the one shared by the empty slots.
std::vector<int> facedSlots(HWND bar);
// What slot button k shows on the screen inside its edge (the face's icon),
// pixel by pixel.
std::vector<COLORREF> slotPicture(HWND bar, int slot);

// Drags these files from outside onto the screen point (x, y) with a real
// XDND drop; "ok" or what went wrong, and when it was let go (ms since 1970).
std::string dropFiles(int x, int y, const std::vector<std::string>& windowsPaths, double* droppedAtMs = nullptr);

// The visible popup menus of the program (class "#32768"), left to right.
std::vector<HWND> popupMenus(const Program& program);
// A right click at (x, y), then keys for the menu that opens (xdotool key
// names), with the pointer first moved to pointerMeanwhile when given; true
// when the menu opened and closed again. barMoved says that the bar has just
// moved: only then is a lost right click tried once more (the X server may
// not have seen the move yet); otherwise it fails.
bool chooseFromMenu(const Program& program, int x, int y, const std::string& keys, bool barMoved,
                    const POINT* pointerMeanwhile = nullptr);

// Waits until no process that the program with this id started is still
// running: a started recorder has written its line by then. False after the
// time, with the names of those still running.
bool waitForStartedProgramsToEnd(DWORD programId, DWORD timeoutMs, std::string* stillRunning);

// The threads of the program with this id, at this moment.
std::vector<DWORD> programThreads(DWORD programId);
// Every start of the clicks the program has handled is made, and its
// program has ended: the program starts a click's entries on a worker
// thread of its own, which ends after them, and its answer to a message may
// come first. So each thread not among before (taken before the clicks)
// must have ended, then each process the program started. False after the
// time, with the threads or programs still running.
bool waitForStartsToEnd(DWORD programId, const std::vector<DWORD>& before, DWORD timeoutMs, std::string* stillRunning);

}  // namespace harness
