/*
 * Starts the program under test as its own process, drives it with window messages and real X11
 * input, and reads back what it shows and stores. Windows are found by process id, and the waits
 * for them poll through waitUntil, whose time limits are stretched on slow machines. Where an
 * answer must be written into memory of the other process, the code allocates a block there, asks,
 * copies the result back and frees the block. The fixtures end stray copies before they clear the
 * settings in the user's profile, and write new settings before the next start. Helper windows
 * live on threads of their own, so they answer messages while the test waits.
 */
#include "tests/wine/harness.h"

#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "tests/wine/unix_files.h"

namespace harness {

namespace {

// The pause between two looks in waitUntil, so a wait notices a change about this much late, plus
// the time the look itself takes.
const DWORD kPollMs = 10;

// An unset variable comes back as an empty string, so callers treat unset and empty alike.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A Unix path seen from Wine lies on drive Z:.
std::string windowsPath(std::string path)
{
    // Only a path that starts at the root gets the drive: "/tmp/a" becomes "Z:\tmp\a", while
    // "build/a" just has its slashes turned.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Carries the search through EnumWindows' single LPARAM. It lives on the stack of findWindowOf,
// which is enough because EnumWindows returns only when the enumeration is over.
struct WindowSearch {
    DWORD pid;
    std::function<bool(HWND)> match;
    HWND found;
};

BOOL CALLBACK visitWindow(HWND window, LPARAM param)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && search->match(window)) {
        search->found = window;
        // FALSE ends the enumeration, so found is the first match, that is, the one highest in the
        // z-order.
        return FALSE;
    }
    return TRUE;
}

// Returns nullptr when nothing matches. The result of EnumWindows is no use here: it is also FALSE
// when the callback stopped early on a hit.
HWND findWindowOf(DWORD pid, const std::function<bool(HWND)>& match)
{
    WindowSearch search{pid, match, nullptr};
    EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The base that settingsWith copies from. Its keys and their order decide which lines a settings
// file written by start() has.
const std::vector<std::pair<std::string, std::string>> kFirstRun = {
    {"transparenz", "0"}, {"textur", "0"}, {"sticky", "0"}, {"sound", "0"},
    {"position", "0"},    {"Sprache", "Deutsch"}, {"Desktop", "0"},
};

}  // namespace

// The folder must end in a backslash, because "*" and the names found are appended to it directly;
// the recursion keeps to this. Failed deletions are not reported: a file that cannot go leaves its
// folder standing too, since RemoveDirectoryA takes only empty ones.
void removeFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA((folder + "*").c_str(), &found);
    if (scan != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            // '?' is no file name character: a name outside the code page.
            if (name.find('?') != std::string::npos && found.cAlternateFileName[0]) name = found.cAlternateFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeFolder(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(scan, &found));
        // Closed before the folder is removed, since an open search can keep its folder in use.
        FindClose(scan);
    }
    RemoveDirectoryA(folder.c_str());
}

// Without the variable the test is marked as failed, but a usable name still comes back so that
// the caller can run on to its own checks.
std::string orniloExe()
{
    std::string exe = environment("ORNILO_EXE");
    if (exe.empty()) {
        ADD_FAILURE() << "ORNILO_EXE is not set: run the tests through ctest";
        return "ornilo.exe";
    }
    return windowsPath(exe);
}

std::string orniloFolder()
{
    return folderOf(orniloExe());
}

// Reads a text such as "1024x768" into cx 1024 and cy 768. A missing or malformed value gives 0 by
// 0.
SIZE requestedScreen()
{
    SIZE size{0, 0};
    std::string text = environment("ORNILO_SCREEN");
    // A text such as "1024" fills cx before the scan stops, so both fields are set back to 0 and
    // no half-read size gets out.
    if (std::sscanf(text.c_str(), "%ldx%ld", &size.cx, &size.cy) != 2) size = SIZE{0, 0};
    return size;
}

// Under qemu's user-mode emulation (tools/wine32 on a machine without 32-bit
// mode) the program under test runs several times slower: every wait for it
// is ORNILO_TIME_SCALE times as long there.
static DWORD scaled(DWORD ms)
{
    // Read once, at the first wait; later changes to the environment have no effect.
    static const DWORD scale = [] {
        DWORD value = std::strtoul(environment("ORNILO_TIME_SCALE").c_str(), nullptr, 10);
        // An unset variable, a text without a number and "0" all parse to 0, which would make
        // every limit 0; they count as 1.
        return value ? value : 1;
    }();
    // INFINITE is the largest DWORD and would wrap into a finite time: times 2 it becomes
    // 0xFFFFFFFE.
    return ms == INFINITE ? ms : ms * scale;
}

// Calls ready at least once, even with a limit of 0, and goes on until it holds or the scaled time
// is over. Callers often let ready store what it found in a captured variable, which then holds
// the result of the last look.
bool waitUntil(const std::function<bool()>& ready, DWORD timeoutMs)
{
    timeoutMs = scaled(timeoutMs);
    DWORD start = GetTickCount();
    for (;;) {
        if (ready()) return true;
        // The unsigned difference stays right when the tick count wraps to 0. The last look after
        // the limit catches a condition that came true during the final sleep.
        if (GetTickCount() - start >= timeoutMs) return ready();
        Sleep(kPollMs);
    }
}

// slotBefore must be fetched before the rebuild is set off, because its disappearance is the sign
// that the rebuild has begun. The two waits each get the full timeoutMs, so the call can last
// twice that. Returns the new control 100, or nullptr if either wait runs out.
HWND waitForRebuild(HWND bar, HWND slotBefore, DWORD timeoutMs)
{
    // The old button goes early in the rebuild. A sent message is taken only
    // when the program waits for messages again, so its answer means the
    // buttons are all in place.
    if (!waitUntil([&] { return !IsWindow(slotBefore); }, timeoutMs)) return nullptr;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(bar, WM_NULL, 0, 0, SMTO_NORMAL, scaled(timeoutMs), &answer)) return nullptr;
    return GetDlgItem(bar, 100);
}

// Makes two round trips to the window's thread. The second message is sent only once the first is
// answered, so the thread has taken messages twice by the time this returns true.
bool settle(HWND window)
{
    DWORD_PTR answer = 0;
    for (int trip = 0; trip < 2; ++trip)
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) return false;
    return true;
}

ProgramCopy::ProgramCopy(bool withLanguageFile)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH];
    GetTempFileNameA(temp, "orn", 0, name);  // a unique name, made a folder
    // With 0 as its number GetTempFileNameA creates an empty file to claim the name; that file
    // must go before a folder can take it.
    DeleteFileA(name);
    // The closing backslash is part of folder_: removeFolder needs it, and file names are appended
    // without a separator.
    folder_ = std::string(name) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    exe_ = folder_ + "ornilo.exe";
    EXPECT_TRUE(CopyFileA(orniloExe().c_str(), exe_.c_str(), FALSE)) << exe_;
    if (withLanguageFile) {
        CreateDirectoryA((folder_ + "lang").c_str(), nullptr);
        EXPECT_TRUE(CopyFileA((orniloFolder() + "lang\\germ_eng.lang").c_str(),
                              (folder_ + "lang\\germ_eng.lang").c_str(), FALSE));
    }
}

ProgramCopy::~ProgramCopy()
{
    removeFolder(folder_);
}

// Starts exe with the quoted path as the first word of its command line, so that spaces in the
// path do not split it. If the start fails, the test is marked as failed and process_ is not set
// here; the other methods check for that case.
Program::Program(const std::string& exe, const std::string& arguments, const std::string& folder)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    // The program's own folder as current directory, as Explorer starts it.
    // Now and then (about once in a thousand kills) Wine refuses a start
    // with an internal error while it still tidies up after a killed
    // process; the start itself is not what the tests look at, so it is
    // tried again.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 (folder.empty() ? folderOf(exe) : folder).c_str(), &startup, &info) != 0;
        // Only ERROR_INTERNAL_ERROR earns another try, up to three in all with 200 ms between
        // them; any other error, such as a missing file, would just repeat.
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    if (started) {
        // The thread handle is not needed; the process handle is kept until the destructor, which
        // also keeps pid_ from being given to another process.
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        pid_ = info.dwProcessId;
    } else {
        ADD_FAILURE() << "cannot start " << exe << " (error " << GetLastError() << ")";
    }
}

// For a path that the ANSI code page may not be able to express. It makes a single attempt,
// without the retry of the other constructor.
Program::Program(const std::wstring& exe)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a buffer of its own rather than
    // constant text.
    std::wstring commandLine = L"\"" + exe + L"\"";
    std::wstring folder = exe.substr(0, exe.find_last_of(L'\\') + 1);
    if (CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                       &info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        pid_ = info.dwProcessId;
    } else {
        ADD_FAILURE() << "cannot start the program by its wide name (error " << GetLastError() << ")";
    }
}

// Closes open boxes, reporting those the test never looked for, then kills what still runs. At
// most five boxes are handled, so a program that keeps opening new ones cannot hold up the test.
Program::~Program()
{
    if (!process_) return;
    // Boxes first: a box left open would keep the process waiting.
    for (int round = 0; round < 5 && running(); ++round) {
        HWND open = findWindowOf(pid_, [](HWND w) { return className(w) == "#32770"; });
        if (!open) break;
        // Comes before the dismissal, because the report reads the box's title and text from the
        // living window.
        failOnUnaskedBox(open);
        dismissBox(open);
        Sleep(100);
    }
    kill();
    CloseHandle(process_);
}

// A box counts as asked for once box() has found it, which puts its handle into askedBoxes_.
// Others fail the test with their title and text.
void Program::failOnUnaskedBox(HWND open) const
{
    if (std::find(askedBoxes_.begin(), askedBoxes_.end(), open) != askedBoxes_.end()) return;
    askedBoxes_.push_back(open);  // reported once
    ADD_FAILURE() << "a box the test did not ask for: \"" << windowText(open) << "\": \"" << boxText(open)
                  << "\"";
}

bool Program::running() const
{
    // A wait of 0 ms only looks: the process handle is signalled once the process has ended, so a
    // time-out means it still runs.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// exitCode is written only when the result is true; on a time-out the caller's value stays as it
// was.
bool Program::waitForExit(DWORD timeoutMs, DWORD* exitCode)
{
    if (!process_ || WaitForSingleObject(process_, scaled(timeoutMs)) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(process_, exitCode);
    return true;
}

// A bar that exists but is hidden is not found, so nullptr does not prove that the window is gone.
HWND Program::bar() const
{
    if (!process_) return nullptr;
    return findWindowOf(pid_, [](HWND w) {
        return IsWindowVisible(w) && className(w) == "OrniloBar";
    });
}

// Gives up early when the program ends, so a crash at start-up does not cost the whole time limit.
// Then, as after a time-out, the result is nullptr.
HWND Program::waitForBar(DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    HWND found = nullptr;
    waitUntil([&] { return (found = bar()) != nullptr || !running(); }, timeoutMs);
    // The window shows before its gadgets are built: wait until the program
    // waits for input, that is, its start-up and first rebuild are done.
    if (found) {
        DWORD spent = GetTickCount() - start;
        // The idle wait gets what the search left over: of 5000 ms, 1200 spent leave 3800. Once
        // more than timeoutMs is spent it gets 0, since the unsigned difference would wrap to a
        // huge wait.
        WaitForInputIdle(process_, spent < timeoutMs ? timeoutMs - spent : 0);
    }
    return found;
}

// Finds the topmost visible window of whatever class. classOut may be null, and is written only
// when a window is found.
HWND Program::anyWindow(std::string* classOut) const
{
    if (!process_) return nullptr;
    HWND found = findWindowOf(pid_, [](HWND w) { return IsWindowVisible(w) != FALSE; });
    if (found && classOut) *classOut = className(found);
    return found;
}

// Finding a box has a side effect: its handle is noted in askedBoxes_, so the destructor does not
// report it as unexpected. A test that expects a box therefore has to look for it here or through
// waitForBox.
HWND Program::box(const std::string& title) const
{
    if (!process_) return nullptr;
    HWND found = findWindowOf(pid_, [&title](HWND w) {
        return IsWindowVisible(w) && className(w) == "#32770" && windowText(w) == title;
    });
    if (found && std::find(askedBoxes_.begin(), askedBoxes_.end(), found) == askedBoxes_.end())
        askedBoxes_.push_back(found);
    return found;
}

// Returns nullptr when the time runs out and also as soon as the program has ended, since no box
// can come any more.
HWND Program::waitForBox(const std::string& title, DWORD timeoutMs) const
{
    HWND found = nullptr;
    waitUntil([&] { return (found = box(title)) != nullptr || !running(); }, timeoutMs);
    return found;
}

// Unlike box(), this does not note what it finds: a box found only through here is still reported
// by the destructor if it is open at the end.
HWND Program::window(const std::string& windowClass, const std::string& title) const
{
    if (!process_) return nullptr;
    return findWindowOf(pid_, [&](HWND w) {
        return IsWindowVisible(w) && className(w) == windowClass && windowText(w) == title;
    });
}

HWND Program::waitForWindow(const std::string& windowClass, const std::string& title, DWORD timeoutMs) const
{
    HWND found = nullptr;
    waitUntil([&] { return (found = window(windowClass, title)) != nullptr || !running(); }, timeoutMs);
    return found;
}

// Windows come in z-order, so the first open menu is the innermost submenu.
HWND Program::openMenu() const
{
    if (!process_) return nullptr;
    return findWindowOf(pid_, [](HWND w) { return IsWindowVisible(w) && className(w) == "#32768"; });
}

// For messages that fill in a RECT through lParam. The control writes to that address in its own
// process, so the rectangle is placed there, filled by the message and copied back. RECT has the
// same layout in 32-bit and 64-bit programs, so no conversion is needed. rect is to be used only
// when the result is true.
bool Program::askRect(HWND control, UINT message, WPARAM wParam, RECT& rect) const
{
    void* remote = VirtualAllocEx(process_, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return false;
    DWORD_PTR answer = 0;
    bool ok = SendMessageTimeoutA(control, message, wParam, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                  2000, &answer) != 0;
    SIZE_T read = 0;
    ok = ok && ReadProcessMemory(process_, remote, &rect, sizeof rect, &read) && read == sizeof rect;
    // Reached after a failed message or read as well, so the block does not stay behind in the
    // program. MEM_RELEASE demands a size of 0.
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    return ok;
}

namespace {

// A TOOLINFOW in the layout of the program's bitness (a 32-bit program's
// pointers and handles are 4 bytes), for memory in its process.
std::vector<unsigned char> remoteToolInfo(bool wow64, HWND parent, HWND control, UINT_PTR text)
{
    std::vector<unsigned char> info;
    // Appends a value byte by byte, lowest first, as x86 stores it: put(0x1234, 4) appends 34 12
    // 00 00.
    auto put = [&info](unsigned long long value, size_t size) {
        for (size_t i = 0; i < size; ++i) info.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // Under WoW64 the program's pointers have 4 bytes although this process may have 8; otherwise
    // both are taken to have the same size.
    size_t pointer = wow64 ? 4 : sizeof(void*);
    size_t size = 4 + 4 + 4 * pointer + sizeof(RECT) + 3 * pointer;
    put(size, 4);                                     // cbSize
    put(0, 4);                                        // uFlags
    put(reinterpret_cast<UINT_PTR>(parent), pointer);   // hwnd
    put(reinterpret_cast<UINT_PTR>(control), pointer);  // uId
    put(0, sizeof(RECT));                             // rect
    put(0, pointer);                                  // hinst
    put(text, pointer);                               // lpszText
    put(0, 2 * pointer);                              // lParam, lpReserved
    return info;
}

}  // namespace

// Asks the program's tooltip windows in turn whether they have a tool for the control, and takes
// the text from the first that does. A tool with an empty text also counts as found. text is
// changed only when the result is true.
bool Program::toolTip(HWND control, std::string& text) const
{
    struct Search {
        DWORD pid;
        std::vector<HWND> tips;
    } search{pid_, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            Search* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == s->pid && className(window) == "tooltips_class32") s->tips.push_back(window);
            // Goes on to the end, unlike visitWindow, because a program can have several tooltip
            // windows and the control may belong to any of them.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    const size_t kTextChars = 1024;
    // One remote block serves both purposes: the tool description at its start, the text from
    // offset 128 on. With 1024 characters of 2 bytes it takes 128 + 2048 = 2176 bytes.
    const size_t kInfoBytes = 128;
    unsigned char* remote = static_cast<unsigned char*>(
        VirtualAllocEx(process_, nullptr, kInfoBytes + kTextChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return false;
    // The address as the program sees it; it goes into the description as the place where the
    // tooltip window is to write the text.
    UINT_PTR remoteText = reinterpret_cast<UINT_PTR>(remote + kInfoBytes);
    bool found = false;
    for (HWND tips : search.tips) {
        // Asked without a text buffer first: is there a tool for the control?
        std::vector<unsigned char> info = remoteToolInfo(isWow64(), GetParent(control), control, 0);
        SIZE_T done = 0;
        DWORD_PTR answer = 0;
        if (!WriteProcessMemory(process_, remote, info.data(), info.size(), &done) ||
            !SendMessageTimeoutW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                 2000, &answer) ||
            !answer)
            continue;
        // The zeros are written over the remote text area before the question, so nothing left
        // from an earlier window can be read as this one's answer.
        std::vector<wchar_t> wide(kTextChars, L'\0');
        info = remoteToolInfo(isWow64(), GetParent(control), control, remoteText);
        if (WriteProcessMemory(process_, remote, info.data(), info.size(), &done) &&
            WriteProcessMemory(process_, remote + kInfoBytes, wide.data(), wide.size() * sizeof(wchar_t), &done) &&
            SendMessageTimeoutW(tips, TTM_GETTEXTW, kTextChars, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                2000, &answer) &&
            ReadProcessMemory(process_, remote + kInfoBytes, wide.data(), wide.size() * sizeof(wchar_t), &done)) {
            // Guarantees an end for the conversion below, which runs up to the first zero, even if
            // the text filled the buffer.
            wide.back() = L'\0';
            char ansi[kTextChars * 2] = "";
            WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi, sizeof ansi, nullptr, nullptr);
            text = ansi;
            found = true;
            break;
        }
    }
    VirtualFreeEx(process_, remote, 0, MEM_RELEASE);
    return found;
}

// Starts a thread in the program at address 1, which holds no code, so the thread faults at once
// while the GUI thread is not touched. True means that the thread was created, not that the fault
// has been dealt with.
bool Program::injectFault()
{
    if (!running()) return false;
    HANDLE thread = CreateRemoteThread(process_, nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(1), nullptr, 0,
                                       nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

// x86 "start: call start", the same bytes in 32-bit and in 64-bit code:
// every call pushes a return address, so the code recurses until its
// thread's stack is gone, and every frame unwinds as a leaf, as the
// system's fault dispatch expects.
void* Program::placeRecursion()
{
    static const unsigned char kRecurse[] = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};
    void* code = VirtualAllocEx(process_, nullptr, sizeof kRecurse, MEM_COMMIT | MEM_RESERVE,
                                PAGE_EXECUTE_READWRITE);
    if (!code || !WriteProcessMemory(process_, code, kRecurse, sizeof kRecurse, nullptr)) return nullptr;
    // The block is left in place on success, because the code in it runs after this function has
    // returned.
    return code;
}

// The recursion uses up the stack of a new thread, in contrast to overflowGuiThreadStack, which
// hits the thread of the bar. It returns without waiting for the overflow.
bool Program::injectStackOverflow()
{
    void* code = running() ? placeRecursion() : nullptr;
    if (!code) return false;
    HANDLE thread = CreateRemoteThread(process_, nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(code), nullptr, 0,
                                       nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

// A timer message that names a procedure has the receiving thread's
// message dispatch call it: the GUI thread itself runs the recursion.
bool Program::overflowGuiThreadStack()
{
    HWND window = bar();
    void* code = window ? placeRecursion() : nullptr;
    // Posted rather than sent, so the test does not wait on a thread that is about to fault. True
    // means only that the message was queued.
    return code && PostMessageA(window, WM_TIMER, 0, reinterpret_cast<LPARAM>(code));
}

// False also when there is no process or the question fails; callers then assume the test
// program's own bitness.
bool Program::isWow64() const
{
    BOOL wow64 = FALSE;
    return process_ && IsWow64Process(process_, &wow64) && wow64;
}

namespace {

// The instruction pointer that the thread's own code runs with: in a
// 32-bit process under WoW64 that is the 32-bit context's Eip (its 64-bit
// context belongs to the WoW64 layer, where a jump to 0 is no fault of the
// program's).
bool jumpToZero(HANDLE thread, bool wow64)
{
#ifdef _WIN64
    if (wow64) {
        WOW64_CONTEXT context = {};
        // Only the control registers are fetched and written back, so the stack pointer and flags
        // keep their values and just the instruction pointer changes. The thread must be suspended
        // for this, as faultGuiThread sees to.
        context.ContextFlags = WOW64_CONTEXT_CONTROL;
        if (!Wow64GetThreadContext(thread, &context)) return false;
        context.Eip = 0;
        return Wow64SetThreadContext(thread, &context) != FALSE;
    }
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context)) return false;
    context.Rip = 0;
#else
    (void)wow64;  // a 32-bit test program sees a 32-bit program's own context
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context)) return false;
    context.Eip = 0;
#endif
    return SetThreadContext(thread, &context) != FALSE;
}

}  // namespace

// Sends the bar's thread to address 0, so that the fault happens on the GUI thread itself. The
// thread is suspended, changed and resumed in that order, because the context of a running thread
// cannot be read or set reliably.
bool Program::faultGuiThread()
{
    HWND window = bar();
    if (!window) return false;
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // The three rights match the calls that follow: suspend and resume, read the context, set the
    // context.
    HANDLE handle = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, thread);
    if (!handle) return false;
    bool done = false;
    if (SuspendThread(handle) != static_cast<DWORD>(-1)) {
        done = jumpToZero(handle, isWow64());
        // Resumed even if the jump could not be set; otherwise the program would stay frozen.
        ResumeThread(handle);
    }
    CloseHandle(handle);
    // The thread is usually asleep waiting for messages; this wakes it, so that it runs on and
    // meets the changed instruction pointer.
    PostMessageA(window, WM_NULL, 0, 0);
    return done;
}

void Program::kill()
{
    if (running()) {
        TerminateProcess(process_, 99);
        // TerminateProcess only sets the end in motion. Waiting here means that the program's
        // files are closed before a caller deletes or replaces them.
        WaitForSingleObject(process_, 5000);
    }
}

// Lets expectBoxAndDismiss compare icons as words, so a failure reads "warning" against "error"
// instead of two numbers.
const char* iconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::None: return "none";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Error: return "error";
    case BoxIcon::Information: return "information";
    case BoxIcon::Question: return "question";
    default: return "unknown";
    }
}

// Returns at most 1023 characters. If the window does not answer within 2 seconds the result is
// "<no answer>", which shows up in the failure message of a comparison.
std::string windowText(HWND window)
{
    char text[1024] = "";
    DWORD_PTR length = 0;
    // WM_GETTEXT crosses the process boundary; a time-out guards a hung box.
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 2000, &length))
        return "<no answer>";
    // The answer to WM_GETTEXT is the number of characters copied, without the closing zero.
    return std::string(text, length);
}

// An invalid window gives an empty name, which matches none of the classes searched for here.
std::string className(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string boxText(HWND box)
{
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? windowText(text) : "<no text control>";
}

namespace {

// The pixels lie row by row from the top, so the one at (x, y) has the index y * width + x.
struct Pixels {
    std::vector<COLORREF> rgb;
    int width = 0, height = 0;
};

// Copies the area into a bitmap in one go and reads the pixels from there, so that all of them
// come from the same moment even if the screen changes during the slow GetPixel loop.
Pixels capture(HDC source, int x, int y, int width, int height)
{
    Pixels out;
    out.width = width;
    out.height = height;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out.rgb.push_back(GetPixel(memory, column, row));
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return out;
}

// The icon as the box's process would draw it, on the box's background.
Pixels reference(HDC screen, HICON icon, COLORREF background, int width, int height)
{
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // Without an icon the picture stays plain background, which is the "nothing drawn" candidate
    // in boxIcon.
    if (icon) DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    Pixels out = capture(memory, 0, 0, width, height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return out;
}

// Adds up the differences of the red, green and blue values. One pixel counts for at most 3 * 255
// = 765, and identical pictures give 0.
long long distance(const Pixels& a, const Pixels& b)
{
    long long sum = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
        sum += std::abs(int(GetRValue(a.rgb[i])) - int(GetRValue(b.rgb[i])));
        sum += std::abs(int(GetGValue(a.rgb[i])) - int(GetGValue(b.rgb[i])));
        sum += std::abs(int(GetBValue(a.rgb[i])) - int(GetBValue(b.rgb[i])));
    }
    return sum;
}

}  // namespace

// area is in screen coordinates, and whatever lies on top there is what gets read, whichever
// window it belongs to.
std::vector<COLORREF> screenPixels(const RECT& area)
{
    HDC screen = GetDC(nullptr);
    Pixels shown = capture(screen, area.left, area.top, area.right - area.left, area.bottom - area.top);
    ReleaseDC(nullptr, screen);
    return shown.rgb;
}

// None means that the box has no visible icon control or no icon in it. Unknown means that there
// is an icon, but its picture is not one of the four known ones. The call brings the box to the
// foreground and repaints it.
BoxIcon boxIcon(HWND box)
{
    HWND iconControl = GetDlgItem(box, 1088);
    if (!iconControl || !IsWindowVisible(iconControl)) return BoxIcon::None;
    LRESULT handle = 0;
    if (!SendMessageTimeoutA(iconControl, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000,
                             reinterpret_cast<PDWORD_PTR>(&handle)) || handle == 0)
        return BoxIcon::None;
    // The handle belongs to the box's process, so the icon is told by its
    // pixels on screen: the nearest of the system's message box icons.
    SetForegroundWindow(box);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Gives the box's process time to get its repaint onto the screen before the picture is taken.
    Sleep(100);
    RECT area;
    GetWindowRect(iconControl, &area);
    int width = GetSystemMetrics(SM_CXICON), height = GetSystemMetrics(SM_CYICON);
    HDC screen = GetDC(nullptr);
    Pixels shown = capture(screen, area.left, area.top, width, height);
    // The top left pixel serves as the background colour, which relies on the icon leaving that
    // corner free.
    COLORREF background = shown.rgb.empty() ? RGB(0, 0, 0) : shown.rgb[0];
    struct Candidate {
        BoxIcon kind;
        LPCSTR id;
    } candidates[] = {{BoxIcon::Warning, IDI_WARNING}, {BoxIcon::Error, IDI_ERROR},
                      {BoxIcon::Information, IDI_INFORMATION}, {BoxIcon::Question, IDI_QUESTION},
                      {BoxIcon::None, nullptr}};
    BoxIcon best = BoxIcon::Unknown;
    // Negative means that nothing has been compared yet, so the first candidate is always taken.
    long long bestDistance = -1;
    for (const Candidate& candidate : candidates) {
        HICON icon = candidate.id ? LoadIconA(nullptr, candidate.id) : nullptr;
        long long d = distance(shown, reference(screen, icon, background, width, height));
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = candidate.kind;
        }
    }
    ReleaseDC(nullptr, screen);
    // Far from every candidate: something else is drawn there.
    if (bestDistance > width * height * 3 * 24) return BoxIcon::Unknown;
    // The plain background came nearest although the control holds an icon: nothing recognisable
    // was drawn, and None stays reserved for a box without an icon.
    return best == BoxIcon::None ? BoxIcon::Unknown : best;
}

BYTE barAlpha(HWND bar)
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(bar, &key, &alpha, &flags) || !(flags & LWA_ALPHA)) return 0xEE;
    return alpha;
}

// x is a screen column; the row stays that of the thumb's centre. With release false the button
// stays pressed, so the caller must have it let go later.
void dragSliderThumb(const Program& program, HWND slider, int x, bool release)
{
    RECT thumb{};
    ASSERT_TRUE(program.askRect(slider, TBM_GETTHUMBRECT, 0, thumb));
    POINT centre{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    // askRect gives the thumb relative to the slider, but xdotool moves in screen coordinates.
    MapWindowPoints(slider, nullptr, &centre, 1);
    std::string moves = "mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " mousedown 1";
    // Moves in eight steps, so the slider sees a drag and not a single jump. From a centre at 100
    // to x = 180 the columns are 110, 120 and so on up to 180.
    for (int step = 1; step <= 8; ++step)
        moves += " mousemove " + std::to_string(centre.x + (x - centre.x) * step / 8) + " " +
                 std::to_string(centre.y);
    if (release) moves += " mouseup 1";
    xdotool(moves);
}

int sliderPosition(HWND slider)
{
    DWORD_PTR position = 0;
    SendMessageTimeoutA(slider, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position);
    return static_cast<int>(position);
}

// from must be the position before the drag. The drag is over when the slider has let go of the
// mouse capture and its position differs from from; a drag that ends where it began therefore runs
// into the time-out.
bool waitForDragEnd(HWND slider, int from, DWORD timeoutMs)
{
    DWORD thread = GetWindowThreadProcessId(slider, nullptr);
    return waitUntil([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && info.hwndCapture != slider && sliderPosition(slider) != from;
    }, timeoutMs);
}

// Empty on failure. Unlike userProfileFolder it adds no closing backslash.
std::string startupFolder()
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, 0, path))) return "";
    return path;
}

// Posts what a click on OK would send and returns at once; the box may still be open for a moment
// afterwards.
void dismissBox(HWND box)
{
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

void expectBoxAndDismiss(Program& program, const char* title, const char* text, BoxIcon icon)
{
    HWND box = program.waitForBox(title);
    ASSERT_NE(box, nullptr) << "no box titled \"" << title << "\"";
    // A null text skips this check. Text and icon are read before the dismissal, as they need the
    // open box.
    if (text) EXPECT_EQ(boxText(box), text);
    EXPECT_STREQ(iconName(boxIcon(box)), iconName(icon));
    dismissBox(box);
}

void expectEndsWithZero(Program& program)
{
    // Any value but 0 will do: the check below can then pass only on an exit code really read from
    // the process.
    DWORD code = 1234;
    ASSERT_TRUE(program.waitForExit(10000, &code)) << "the program did not end";
    EXPECT_EQ(code, 0u);
}

// Runs xdotool through the Unix shell and waits until it has ended. True says that it ended in
// time, not that it succeeded, because the marker is written after a ";" whatever its exit code
// was.
bool xdotool(const std::string& arguments)
{
    // The shell leaves a marker file when xdotool is done.
    static int runs = 0;
    // The process id and the running number keep the name apart from markers of other test
    // processes and of earlier calls, which could otherwise end the wait too soon.
    std::string marker = "/tmp/ornilo-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++runs);
    if (!startUnixShell("/usr/bin/xdotool " + arguments + " </dev/null >/dev/null 2>&1; : > " + marker)) {
        return false;
    }
    // The shell writes the marker under its Unix path; the same file is looked for here through
    // drive Z:.
    std::string done = windowsPath(marker);
    bool ended = waitUntil([&] { return fileExists(done); }, 20000);
    if (!ended) ADD_FAILURE() << "xdotool " << arguments;
    DeleteFileA(done.c_str());
    return ended;
}

void clickAt(int x, int y, int button)
{
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
}

// Marks the window as in need of painting and waits until it has painted. Windows delivers
// WM_PAINT only when no other messages are waiting, so by then the input queued before has been
// taken.
bool waitForInputHandled(HWND window)
{
    if (!RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE)) return false;
    return waitUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); }, 5000);
}

namespace {

// What the picture of a menu window shows of its selected item: the band
// of rows drawn in a selection colour, and whether a mark stands at the
// band's left end, before the label's text.
struct SelectedItem {
    bool found = false;
    int top = -1;
    bool checked = false;
};

SelectedItem selectedItem(HDC screen, const RECT& menu)
{
    SelectedItem item;
    Pixels picture = capture(screen, menu.left, menu.top, menu.right - menu.left, menu.bottom - menu.top);
    // Does no bounds check; the loops below keep x and y inside the picture.
    auto at = [&](int x, int y) { return picture.rgb[size_t(y) * size_t(picture.width) + size_t(x)]; };
    // Which of the two colours a menu uses for its selection depends on the theme, so either is
    // accepted.
    const COLORREF selection[] = {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_MENUHILIGHT)};
    COLORREF color = 0;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        COLORREF pixel = at(picture.width / 2, y);
        // Skips the row instead of ending the search, because the label's text can cross the
        // middle column inside the band. bottom thus ends up one past the last row that matched.
        if (pixel != selection[0] && pixel != selection[1]) continue;
        if (item.top < 0) {
            item.top = y;
            color = pixel;
        }
        bottom = y + 1;
    }
    if (item.top < 0) return item;
    item.found = true;
    // The band starts inside the menu's frame.
    int left = 0;
    while (left < picture.width && at(left, item.top) != color) ++left;
    // The strip looked at is as wide as the system's menu check mark and starts where the band
    // does. With the band at column 3 and a width of 13 it covers columns 3 to 15.
    int right = std::min(left + GetSystemMetrics(SM_CXMENUCHECK), picture.width);
    for (int y = item.top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (at(x, y) != color) item.checked = true;
    return item;
}

}  // namespace

// item is the command number that the bar receives, not a place in the menu.
bool chooseRebuildingItem(HWND bar, int item, DWORD timeoutMs)
{
    // Fetched before the command goes out; afterwards it might already be the new button, and
    // waitForRebuild would wait in vain for it to go.
    HWND slotBefore = GetDlgItem(bar, 100);
    if (!slotBefore || !PostMessageA(bar, WM_COMMAND, item, 0)) return false;
    return waitForRebuild(bar, slotBefore, timeoutMs) != nullptr;
}

namespace {

// Waits until the topmost open menu (other than notThis) shows its selected
// item the same way twice, so that a half-drawn item is not taken for it,
// and, when wantedTop is not negative, with the item at that row.
bool waitForSelectedItem(Program& program, HWND notThis, int wantedTop, HWND& menu, SelectedItem& item)
{
    // The look before the current one. It starts as not found, so it takes at least two looks to
    // succeed.
    SelectedItem last;
    HDC screen = GetDC(nullptr);
    bool seen = waitUntil([&] {
        menu = program.openMenu();
        RECT r{};
        if (!menu || menu == notThis || !GetWindowRect(menu, &r)) return false;
        SelectedItem now = selectedItem(screen, r);
        bool stable = now.found && last.found && now.top == last.top && now.checked == last.checked;
        last = now;
        return stable && (wantedTop < 0 || now.top == wantedTop);
    }, 10000);
    ReleaseDC(nullptr, screen);
    // Handed out even when the wait failed; item then shows the last state seen, and menu the last
    // menu looked at.
    item = last;
    return seen;
}

}  // namespace

// Sets the X11 input focus, not just the Windows one, because the keys from xdotool arrive through
// X. Without a control it returns as soon as xdotool has ended; with one it waits until the
// program reports the focus there.
bool giveKeyboardTo(HWND window, HWND control)
{
    // Wine's X11 driver keeps the number of the X window in this property. Without it there is
    // nothing that xdotool could address.
    HANDLE xWindow = GetPropA(window, "__wine_x11_whole_window");
    if (!xWindow || !xdotool("windowfocus " + std::to_string(reinterpret_cast<UINT_PTR>(xWindow)))) return false;
    if (!control) return true;
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return waitUntil([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && info.hwndFocus == control;
    }, 5000);
}

// Opens the bar's menu, walks to the item with the arrow keys, reads its mark and closes the menu
// again. place counts from 1. With intoSubmenu the mark read is that of the submenu's first
// selected item.
bool menuMarkOfItem(Program& program, HWND bar, int place, bool intoSubmenu)
{
    // The menu gets the keys through the bar.
    giveKeyboardTo(bar);
    RECT arrow{};
    GetWindowRect(GetDlgItem(bar, 11), &arrow);
    // Button 3 is the right one in X.
    clickAt((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2, 3);
    HWND menu = nullptr;
    if (!waitUntil([&] { return (menu = program.openMenu()) != nullptr; }, 5000)) {
        ADD_FAILURE() << "no popup menu after a right click on the arrow";
        return false;
    }
    // The first item gives the row height; the menu may take its time over
    // the keys, so the walk counts as done when the band stands at the row
    // of the wanted place.
    SelectedItem item;
    xdotool("key Down");
    bool seen = waitForSelectedItem(program, nullptr, -1, menu, item);
    // Remembered so that the wait for the submenu does not take this menu for it.
    HWND topMenu = menu;
    if (seen && place > 1) {
        SelectedItem first = item;
        xdotool("key Down");
        seen = waitForSelectedItem(program, nullptr, -1, menu, item) && item.top > first.top;
        int rowHeight = item.top - first.top;
        std::string downs;
        // Two Downs have been sent already, so the count starts at 2: for place 7 five more
        // follow.
        for (int k = 2; k < place; ++k) downs += " Down";
        if (seen && !downs.empty()) {
            xdotool("key --delay 30" + downs);
            // Assumes rows of equal height up to the wanted one. With the first at 3 and the
            // second at 25 a row has 22, and place 7 is expected at 3 + 6 * 22 = 135.
            seen = waitForSelectedItem(program, nullptr, first.top + (place - 1) * rowHeight, menu, item);
        }
    }
    if (seen && intoSubmenu) {
        xdotool("key Right");
        seen = waitForSelectedItem(program, topMenu, -1, menu, item);
    }
    if (!seen) ADD_FAILURE() << "the menu did not show item " << place << (intoSubmenu ? " and its submenu" : "");
    // One Escape closes one level, so an open submenu needs more than one.
    for (int round = 0; round < 4 && program.openMenu(); ++round) xdotool("key Escape");
    EXPECT_TRUE(waitUntil([&] { return program.openMenu() == nullptr; }, 5000)) << "the menu stayed open";
    // After a failed walk this is just the last state seen, but the test has been marked as failed
    // by then.
    return item.checked;
}

// Runs create on a new thread, which then owns the window and handles its messages. With hung set,
// release_ starts unsignalled, so the thread takes no messages and the window behaves like that of
// a hanging program.
ThreadWindow::ThreadWindow(std::function<HWND()> create, bool hung)
    : create_(std::move(create)), release_(CreateEventA(nullptr, TRUE, !hung, nullptr))
{
    // Created before the thread starts, because run() signals it.
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, run, this, 0, &threadId_);
    WaitForSingleObject(ready_, 5000);
}

// The order matters: a hung thread must be released before it can reach its message loop, WM_QUIT
// then ends that loop, and the handles are closed last because the thread waits on one of them.
ThreadWindow::~ThreadWindow()
{
    release();
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    CloseHandle(release_);
}

DWORD WINAPI ThreadWindow::run(LPVOID self)
{
    ThreadWindow* me = static_cast<ThreadWindow*>(self);
    me->window_ = me->create_();
    // Comes after window_ is set, so the constructor returns with the handle in place.
    SetEvent(me->ready_);
    WaitForSingleObject(me->release_, INFINITE);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    // Has to happen here, since a window can be destroyed only by the thread that created it.
    DestroyWindow(me->window_);
    return 0;
}

// Passes hung on to ThreadWindow, so the window can also stand in for one that does not answer.
// With visible false it exists but is not shown.
DesktopIconsWindow::DesktopIconsWindow(bool visible, bool hung)
    : thread_(
          [visible] {
              return CreateWindowExA(WS_EX_TOOLWINDOW, "Static", "Program Manager",
                                     WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 700, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
          },
          hung)
{
}

// The shell's classes, registered once in the test process.
static void registerShellClass(const char* name)
{
    WNDCLASSA shellClass = {};
    shellClass.lpfnWndProc = DefWindowProcA;
    shellClass.hInstance = GetModuleHandleA(nullptr);
    shellClass.lpszClassName = name;
    // A second registration of the same name fails and leaves the first in force, so the result is
    // not checked and callers may repeat the call.
    RegisterClassA(&shellClass);
}

// Must be called on the thread that creates the parent, so that one message loop serves both. The
// child is destroyed together with its parent.
static HWND createIconView(HWND parent)
{
    registerShellClass("SHELLDLL_DefView");
    return CreateWindowExA(0, "SHELLDLL_DefView", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Builds one of two arrangements: the icon view inside the "Progman" window, or inside a separate
// "WorkerW" window on a second thread. worker_ stays empty in the first case, and view() goes by
// that.
DesktopIconView::DesktopIconView(bool inProgramManager)
    : manager_([inProgramManager] {
          registerShellClass("Progman");
          HWND manager = CreateWindowExA(WS_EX_TOOLWINDOW, "Progman", "Program Manager", WS_POPUP, 0, 700, 10, 10,
                                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
          if (inProgramManager) createIconView(manager);
          // Shown as the shell's desktop is: it takes the focus from no one
          // (the bar's menu keeps the keys).
          ShowWindow(manager, SW_SHOWNOACTIVATE);
          return manager;
      })
{
    if (!inProgramManager) {
        worker_ = std::make_unique<ThreadWindow>([] {
            registerShellClass("WorkerW");
            HWND worker = CreateWindowExA(WS_EX_TOOLWINDOW, "WorkerW", "", WS_POPUP, 20, 700, 10, 10, nullptr,
                                          nullptr, GetModuleHandleA(nullptr), nullptr);
            createIconView(worker);
            ShowWindow(worker, SW_SHOWNOACTIVATE);
            return worker;
        });
    }
}

HWND DesktopIconView::view() const
{
    return FindWindowExA(worker_ ? worker() : programManager(), nullptr, "SHELLDLL_DefView", nullptr);
}

// The system gives the same number to everyone who registers this name, so the test can send the
// message that the program listens for.
UINT taskbarCreatedMessage()
{
    return RegisterWindowMessageA("TaskbarCreated");
}

// All zeros if the window is gone.
RECT windowRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Reads the style that the system keeps for the window, not its place on the screen. An invalid
// window counts as not topmost.
bool isTopmost(HWND window)
{
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

std::string userProfileFolder()
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, path))) {
        ADD_FAILURE() << "no profile folder";
        return "";
    }
    std::string folder = path;
    // The file names below are appended directly, so the backslash is added if the system's path
    // lacks it.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::string settingsFile() { return userProfileFolder() + "ornisettings.ini"; }
std::string settingsTemporaryFile() { return userProfileFolder() + "ornisettings2.ini"; }
std::string entriesFile() { return userProfileFolder() + "icons.orni"; }
std::string entriesTemporaryFile() { return userProfileFolder() + "icons2.orni"; }

// Keeps the closing backslash: "C:\a\b.exe" gives "C:\a\". Without a backslash find_last_of
// returns npos, which plus 1 is 0, so the result is empty.
std::string folderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('\\') + 1);
}

bool isFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True for a folder as well, in contrast to isFile.
bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes)) return "<unreadable>";
    return bytes;
}

namespace {

// 1 January 2001, a time no write made during a test can have.
const FILETIME kLongAgo = {0xC89DC000u, 0x01C07385u};

}  // namespace

// Sets the file's write time to a known old date, so that a later write shows even if it leaves
// the same contents or falls within the clock's resolution. The file must exist already.
WriteWatch::WriteWatch(const std::string& path) : path_(path)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &kLongAgo);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_TRUE(set) << "cannot set the time of " << path;
}

bool WriteWatch::written() const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A file that has gone counts as written, as the program must have touched it.
    if (!GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &data)) return true;
    return CompareFileTime(&data.ftLastWriteTime, &kLongAgo) != 0;
}

// Works on the profile of the user who runs the tests: settings and entries stored there are lost.
void clearProfile()
{
    for (const std::string& file :
         {settingsFile(), settingsTemporaryFile(), entriesFile(), entriesTemporaryFile()}) {
        // A read-only file could not be deleted, and a test may have left one.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file.c_str());
        EXPECT_FALSE(fileExists(file)) << "cannot delete " << file;
    }
}

bool readSettingsLines(std::vector<std::string>& lines)
{
    lines.clear();
    return readEncipheredLines(settingsFile(), lines);
}

// Returns the value of the first line with this key. For "sticky" the first 6 + 3 = 9 characters
// must be "sticky = ", and the rest, say "1", is the result. A missing file and a missing key give
// different texts, so a failed comparison tells them apart.
std::string settingValue(const std::string& key)
{
    std::vector<std::string> lines;
    if (!readSettingsLines(lines)) return "<no file>";
    for (const std::string& line : lines)
        if (line.compare(0, key.size() + 3, key + " = ") == 0) return line.substr(key.size() + 3);
    return "<none>";
}

void writeSettingsLines(const std::vector<std::string>& lines)
{
    ASSERT_TRUE(writeEncipheredLines(settingsFile(), settingsTemporaryFile(), lines));
}

// Returns the lines of kFirstRun in their order with the given values put in: {{"sticky", "1"}}
// changes just the third line to "sticky = 1". A key that kFirstRun lacks is dropped, and of a key
// given twice the last value counts.
std::vector<std::string> settingsWith(
    const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::string> lines;
    for (const auto& entry : kFirstRun) {
        std::string value = entry.second;
        for (const auto& replacement : values)
            if (replacement.first == entry.first) value = replacement.second;
        lines.push_back(entry.first + " = " + value);
    }
    return lines;
}

// Goes by the file name alone, in any letter case, so it ends copies from any folder, including
// one that another test run has just started.
void endStrayPrograms()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry{};
    // Process32First refuses the structure if its size is not filled in.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, "ornilo.exe") != 0) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        // The process may have ended since the snapshot, or may not be open to this user; it is
        // passed over.
        if (!process) continue;
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
}

void OrniloTest::SetUp()
{
    // Comes before the profile is cleared, because a copy still running could write its files
    // again.
    endStrayPrograms();
    clearProfile();
}

void OrniloTest::TearDown()
{
    endStrayPrograms();
}

void ProgramTest::start(const std::vector<std::pair<std::string, std::string>>& values)
{
    // Ends the program of an earlier start() in the same test, boxes and all, before its settings
    // are replaced. bar_ is cleared with it, since that handle is no longer valid.
    program_.reset();
    bar_ = nullptr;
    endStrayPrograms();
    // Has to be on disk before the program starts, so that it finds these values on its first
    // read.
    writeSettingsLines(settingsWith(values));
    program_.reset(new Program());
    bar_ = program_->waitForBar();
    ASSERT_NE(bar_, nullptr) << "no bar";
}

void ProgramTest::chooseRebuilding(int item)
{
    ASSERT_TRUE(chooseRebuildingItem(bar_, item)) << "no rebuild after " << item;
}

}  // namespace harness
