/*
 * Sets up what the launcher tests need and reads back what the launcher did. The targets are
 * copies of a recorder program, which write their starts to the log file named in an environment
 * variable, so a log has to exist before the launcher is started. Entries go into the enciphered
 * file as alternating slot and target lines and are read back in the same form. Input reaches the
 * bar either as posted messages or as real X events from outside tools. Since the launcher works
 * in a process of its own, results are polled with time limits, and temporary files, folders and
 * registry values are undone by destructors.
 */
#include "tests/wine/launcher_helpers.h"

#include <tlhelp32.h>

#include <cstdio>

#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "store/line_cipher.h"

namespace harness {

// An unset and an empty variable are treated alike. ADD_FAILURE marks the test as failed but does
// not end it, so callers go on with an empty path.
std::string environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) {
        ADD_FAILURE() << name << " is not set: run the tests through ctest";
        return "";
    }
    return value;
}

// GetTempPathA ends its result with a backslash, so callers append a name directly.
std::string tempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

namespace {

// A path from ctest (a Unix path) as Wine sees it, on drive Z:.
std::string programPath(const char* variable)
{
    std::string path = environmentPath(variable);
    // The drive has to be added before the slashes are turned round, as the test looks for a
    // leading '/': "/opt/rec" becomes "Z:/opt/rec" and then "Z:\opt\rec".
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

LaunchLog::LaunchLog()
{
    char name[MAX_PATH];
    GetTempFileNameA(tempFolder().c_str(), "rec", 0, name);
    path_ = name;
    // GetTempFileNameA creates the file to reserve the name. It is removed again, so that the log
    // begins as a missing file, which records() reads as no starts.
    DeleteFileA(path_.c_str());
    // Processes inherit the environment at their creation: a launcher already running would not
    // pass this path on to its targets.
    SetEnvironmentVariableA("ORNILO_RECORDER_LOG", path_.c_str());
}

LaunchLog::~LaunchLog()
{
    SetEnvironmentVariableA("ORNILO_RECORDER_LOG", nullptr);
    DeleteFileA(path_.c_str());
}

std::vector<LaunchRecord> LaunchLog::records() const
{
    // The first field is kept beside its record only as the sort key; callers do not get it.
    std::vector<std::pair<std::string, LaunchRecord>> timed;
    std::istringstream lines(fileBytes(path_));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::string::size_type start = 0, tab;
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // The loop above stops at the last tab, so the text behind it is added here: six fields
        // have five tabs between them.
        fields.push_back(line.substr(start));
        if (fields.size() != 6) continue;  // a line still being written
        timed.push_back({fields[0], LaunchRecord{fields[1], fields[2], fields[3], std::atoi(fields[4].c_str()),
                                                 std::strtoul(fields[5].c_str(), nullptr, 10)}});
    }
    // Lines are put in the order of their first field, not the order of writing, since programs
    // started one after the other may write in another order. The fields are compared as text,
    // which matches number order only while they are equally long: "10" sorts before "9". Equal
    // keys keep their order in the file.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LaunchRecord> out;
    for (const auto& entry : timed) out.push_back(entry.second);
    return out;
}

// Returns whatever is in the log at the end, which may be fewer records than asked for after a
// timeout, or more. Callers therefore check the size before they index.
std::vector<LaunchRecord> LaunchLog::waitFor(size_t count, DWORD timeoutMs) const
{
    waitUntil([&] { return records().size() >= count; }, timeoutMs);
    return records();
}

void LaunchLog::clear()
{
    // A log that stayed would hold earlier starts and pass them off as new.
    EXPECT_TRUE(waitUntil([&] { return DeleteFileA(path_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; }, 5000))
        << "cannot clear the launch log " << path_;
}

// The path keeps its closing backslash, so file names can be appended as they are. Removing the
// folder first keeps leftovers of an interrupted run out of the test.
TempFolder::TempFolder(const std::string& name)
{
    path_ = tempFolder() + name + "\\";
    removeFolder(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    removeFolder(path_);
}

// The folder must end in a backslash. An existing file of that name is overwritten, and the path
// is returned even if the copy failed, with the failure noted in the test.
std::string placeRecorder(const std::string& folder, const std::string& name)
{
    std::string recorder = programPath("ORNILO_RECORDER");
    std::string copy = folder + name;
    EXPECT_TRUE(CopyFileA(recorder.c_str(), copy.c_str(), FALSE)) << recorder << " -> " << copy;
    return copy;
}

ClassesValue::ClassesValue(const std::string& subkey, const std::string& value) : subkey_(subkey)
{
    // The first missing key of the path is the one to delete afterwards.
    std::string::size_type from = 0;
    // Tries ever longer beginnings of the path, for "a\b\c" first "a", then "a\b", then the whole.
    // This has to come before RegCreateKeyExA, which creates missing parents too and would hide
    // which ones were new. If the whole path exists, createdRoot_ stays empty.
    for (;;) {
        std::string::size_type slash = subkey.find('\\', from);
        std::string part = subkey.substr(0, slash);
        HKEY key;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, part.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            createdRoot_ = part;
            break;
        }
        RegCloseKey(key);
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot create HKEY_CLASSES_ROOT\\" << subkey;
        return;
    }
    char old[2048];
    DWORD size = sizeof old, type = 0;
    // Only a plain string that fits the buffer is remembered for the destructor. The size reported
    // counts the closing null, so "abc" comes back as 4 and 3 characters are kept.
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        hadValue_ = true;
        oldValue_.assign(old, size > 0 ? size - 1 : 0);
    }
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

ClassesValue::~ClassesValue()
{
    // Deleting the topmost new key takes everything beneath it along, so there is no old value to
    // restore. Otherwise the key was there before and only its default value is put back or
    // removed.
    if (!createdRoot_.empty()) {
        SHDeleteKeyA(HKEY_CLASSES_ROOT, createdRoot_.c_str());
        return;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey_.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    if (hadValue_)
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(oldValue_.c_str()),
                       static_cast<DWORD>(oldValue_.size() + 1));
    else
        RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
}

// An entry takes two lines, so 40 entries make 80. The ASSERT leaves only this function: a caller
// goes on after a failed write unless it checks for it.
void writeEntries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::string> lines;
    for (const auto& entry : entries) {
        lines.push_back(entry.first);
        lines.push_back(entry.second);
    }
    ASSERT_TRUE(writeEncipheredLines(entriesFile(), entriesTemporaryFile(), lines));
}

std::vector<std::string> entryLines()
{
    std::vector<std::string> lines;
    readEncipheredLines(entriesFile(), lines);
    return lines;
}

// Must lay out the lines just as writeEntries does, so that the result can be compared with
// entryLines().
std::vector<std::string> entryLinesOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::string> lines;
    for (const auto& entry : entries) {
        lines.push_back(entry.first);
        lines.push_back(entry.second);
    }
    return lines;
}

void writeShortcut(const std::string& file, const std::wstring& target, const std::string& arguments,
                   const std::string& folder)
{
    ShortcutFields fields;
    fields.target = target;
    fields.arguments = arguments;
    fields.workingDirectory = folder;
    fields.iconFile = "shell32.dll";
    fields.iconIndex = 3;
    writeShortcutFile(file, fields);
}

void writeShortcut(const std::string& file, const std::string& target, const std::string& arguments,
                   const std::string& folder)
{
    writeShortcut(file, wideText(target), arguments, folder);
}

// The file must exist, because the short name is looked up on the disk.
std::string shortPath(const std::wstring& path)
{
    wchar_t shortName[MAX_PATH] = L"";
    EXPECT_GT(GetShortPathNameW(path.c_str(), shortName, MAX_PATH), 0u) << "no short name";
    char plain[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, shortName, -1, plain, MAX_PATH, nullptr, nullptr);
    return plain;
}

bool fitsCodePage(const std::wstring& text)
{
    BOOL lossy = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a similar letter could be put in, such as "L" for "Ł", and
    // lossy would stay false. The output size of 0 asks for the length only, so no buffer is
    // needed.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
    return !lossy;
}

// The message is posted, so this returns before the bar has handled it; clicks posted by one
// thread arrive in their order. No pointer is involved, so the slot need not be visible.
void clickSlot(HWND bar, int slot)
{
    HWND button = GetDlgItem(bar, 100 + slot);
    PostMessageA(bar, WM_COMMAND, MAKEWPARAM(100 + slot, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Sends one click whatever the bar's position is, then waits for its left edge to reach x. So x
// must be where that click takes the bar; it does not steer the movement.
bool slideTo(HWND bar, int x)
{
    HWND arrow = GetDlgItem(bar, kArrowGadget);
    return arrow &&
           PostMessageA(bar, WM_COMMAND, MAKEWPARAM(kArrowGadget, BN_CLICKED), reinterpret_cast<LPARAM>(arrow)) &&
           waitUntil([&] { return windowRect(bar).left == x; }, 10000) && settle(bar);
}

bool slideIn(HWND bar)
{
    return slideTo(bar, 0);
}

POINT slotCentre(HWND bar, int slot)
{
    RECT r{};
    GetWindowRect(GetDlgItem(bar, 100 + slot), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Tells faces from empty slots by their bitmap handles alone: the handle used most often counts as
// the empty picture. This needs empty slots to share one bitmap and to outnumber the slots sharing
// any other. Handles 7, 7, 9, 7, 5 give slots 2 and 4.
std::vector<int> facedSlots(HWND bar)
{
    std::vector<std::pair<int, LRESULT>> pictures;
    std::map<LRESULT, int> uses;
    for (int k = 0; HWND button = GetDlgItem(bar, 100 + k); ++k) {
        DWORD_PTR picture = 0;
        SendMessageTimeoutA(button, BM_GETIMAGE, IMAGE_BITMAP, 0, SMTO_ABORTIFHUNG, 2000, &picture);
        pictures.push_back({k, static_cast<LRESULT>(picture)});
        ++uses[static_cast<LRESULT>(picture)];
    }
    LRESULT empty = 0;
    int most = 0;
    for (const auto& use : uses)
        if (use.second > most) most = use.second, empty = use.first;
    std::vector<int> faced;
    for (const auto& picture : pictures)
        if (picture.second != empty) faced.push_back(picture.first);
    return faced;
}

// Reads the pixels from the screen, not from the button, so the slot must be in view and
// uncovered.
std::vector<COLORREF> slotPicture(HWND bar, int slot)
{
    RECT place{};
    GetWindowRect(GetDlgItem(bar, 100 + slot), &place);
    InflateRect(&place, -4, -4);  // the face's icon, without the button's edge
    return screenPixels(place);
}

std::string dropFiles(int x, int y, const std::vector<std::string>& windowsPaths, double* droppedAtMs)
{
    char name[MAX_PATH];
    GetTempFileNameA(tempFolder().c_str(), "dnd", 0, name);  // created: it needs a Unix path
    const std::string status = name;
    std::string command = singleQuoted(environmentPath("ORNILO_XDND_DROP")) + " " +
                          singleQuoted(unixPath(status)) + " " + std::to_string(x) + " " + std::to_string(y);
    for (const std::string& path : windowsPaths) command += " " + singleQuoted(unixPath(path));
    runUnix(command);
    std::string result = fileBytes(status);
    DeleteFileA(status.c_str());
    std::string::size_type end = result.find('\n');
    // The tool's answer is the result on the first line and the time of the drop on the second:
    // "ok\n1500.5" gives "ok" and 1500.5. Without a line break the time is 0 and the whole text is
    // the result.
    if (droppedAtMs) *droppedAtMs = end == std::string::npos ? 0 : std::atof(result.c_str() + end + 1);
    return result.substr(0, end);
}

namespace {

struct MenuSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK visitMenu(HWND window, LPARAM param)
{
    MenuSearch* search = reinterpret_cast<MenuSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // "#32768" is the window class of Windows' own popup menus. Other programs may have menus open
    // too, hence the check of the process.
    if (pid == search->pid && IsWindowVisible(window) && className(window) == "#32768")
        search->found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> popupMenus(const Program& program)
{
    MenuSearch search{program.pid(), {}};
    EnumWindows(visitMenu, reinterpret_cast<LPARAM>(&search));
    std::sort(search.found.begin(), search.found.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return search.found;
}

// The keys go to xdotool as one text, with blanks between several. True means that the menu opened
// and closed again, not that the wanted command ran.
bool chooseFromMenu(const Program& program, int x, int y, const std::string& keys, bool barMoved,
                    const POINT* pointerMeanwhile)
{
    const std::string click = "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3";
    if (!xdotool(click)) return false;
    // Wine tells the X server that a window moved a moment after the window
    // has its new place, so a click right after a move can still land where
    // the window was. A second try, seconds later (never a double click),
    // catches only that; where the bar has not moved a lost click is a fault.
    bool opened = waitUntil([&] { return !popupMenus(program).empty(); }, 3000);
    if (!opened && barMoved) {
        opened = xdotool(click) && waitUntil([&] { return !popupMenus(program).empty(); }, 3000);
        // Said in the output, so that a click lost every time shows.
        if (opened) std::printf("[ retried  ] the first right click at %d, %d after a move opened no menu; the second did\n", x, y);
    }
    if (!opened) {
        ADD_FAILURE() << "no menu after " << (barMoved ? "two right clicks" : "a right click") << " at " << x << ", "
                      << y;
        return false;
    }
    if (pointerMeanwhile &&
        !xdotool("mousemove " + std::to_string(pointerMeanwhile->x) + " " + std::to_string(pointerMeanwhile->y))) {
        return false;
    }
    if (!xdotool("key " + keys)) return false;
    if (!waitUntil([&] { return popupMenus(program).empty(); }, 5000)) {
        ADD_FAILURE() << "the menu stayed open after the keys " << keys;
        return false;
    }
    return true;
}

// Every recorder ends right after it wrote its line, so once no child of
// the program runs, every start the program made is in the log.
bool waitForStartedProgramsToEnd(DWORD programId, DWORD timeoutMs, std::string* stillRunning)
{
    std::string running;
    bool ended = waitUntil(
        [&] {
            // Emptied on each try, so that after a timeout the text names just the programs seen
            // in the last look.
            running.clear();
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            // A failed snapshot counts as not finished and is tried again, as it says nothing
            // about running programs.
            if (snapshot == INVALID_HANDLE_VALUE) return false;
            PROCESSENTRY32 entry;
            entry.dwSize = sizeof entry;
            for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
                // Only direct children are seen; a program started by one of them has another
                // parent.
                if (entry.th32ParentProcessID == programId && entry.th32ProcessID != programId)
                    running += std::string(running.empty() ? "" : ", ") + entry.szExeFile;
            }
            CloseHandle(snapshot);
            return running.empty();
        },
        timeoutMs);
    if (stillRunning) *stillRunning = running;
    return ended;
}

std::vector<DWORD> programThreads(DWORD programId)
{
    std::vector<DWORD> threads;
    // A thread snapshot covers the whole system whatever process id is passed, so the owner is
    // compared below.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == programId) threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

// The list of threads must be taken before the clicks, since any thread not in it counts as a
// worker. Workers are awaited before the programs: in the other order, a worker still busy could
// start a program after the check for children had passed. Each stage has the full timeout, so
// 10000 can mean 20 seconds.
bool waitForStartsToEnd(DWORD programId, const std::vector<DWORD>& before, DWORD timeoutMs, std::string* stillRunning)
{
    std::string workers;
    bool ended = waitUntil(
        [&] {
            workers.clear();
            for (DWORD thread : programThreads(programId)) {
                if (std::find(before.begin(), before.end(), thread) == before.end())
                    workers += std::string(workers.empty() ? "" : ", ") + "thread " + std::to_string(thread);
            }
            return workers.empty();
        },
        timeoutMs);
    if (!ended) {
        if (stillRunning) *stillRunning = workers;
        return false;
    }
    return waitForStartedProgramsToEnd(programId, timeoutMs, stillRunning);
}

}  // namespace harness
