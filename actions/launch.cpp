// Starting what a slot holds: programs, folders, documents, shell folders,
// and the three ways out of Windows.
#include "actions/launch.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "bar/bar_window.h"
#include "platform/platform.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "store/labels.h"

struct Launch {
    std::string file;
    std::string parameters;
    std::string directory;
};

static void startLaunches(const std::vector<Launch>& launches);

// Starts waiting for the worker of a click; null while none is collected.
static std::vector<Launch>* collected = nullptr;

// Only slot buttons of this bar launch: a hand-edited slot line such as
// "-89" must not turn the arrow or the slider into a launcher. The entries
// of one slot start in the order of the list, one after the other.
void launchSlot(int gadget)
{
    if (!isSlotGadget(gadget)) {
        return;
    }
    int slot = gadget - kFirstSlotGadget;
    std::vector<Launch> launches;
    collected = &launches;
    // Launching never changes the table, so its count holds for the walk.
    for (int i = 0; i < entryTable.count; ++i) {
        if (slotNumber(entryTable.slotText[i]) == slot) {
            launchTarget(entryTable.target[i]);
        }
    }
    collected = nullptr;
    startLaunches(launches);
}

static void showDesktopIconsAndExit(unsigned mode)
{
    showDesktopIcons();
    exitWindows(mode);
}

void launchTarget(const std::string& target)
{
    if (target == "Arbeitsplatz") {
        runProgram("explorer.exe", "file://", "");
    } else if (target == "Eigene Dateien") {
        runProgram(specialFolderPath(kFolderDocuments), "", "");
    } else if (target == "Internet Explorer") {
        runProgram("iexplore.exe", "", "");
    } else if (target == "Netzwerkumgebung") {
        runProgram("explorer.exe", "::{208D2C60-3AEA-1069-A2D7-08002B30309D}", "");
    } else if (target == "Systemsteuerung") {
        // No working directory: a relative one that does not exist would
        // make both ways of starting fail.
        runProgram("rundll32.exe", "shell32.dll,Control_RunDLL", "");
    } else if (target == "Drucker") {
        runProgram("explorer.exe", "::{2227A280-3AEA-1069-A2DE-08002B30309D}", "");
    } else if (target == "Papierkorb") {
        runProgram("explorer.exe", "::{645FF040-5081-101B-9F08-00AA002F954E}", "");
    } else if (target == "Abmelden") {
        showDesktopIconsAndExit(kExitLogOff);
    } else if (target == "Neustart") {
        showDesktopIconsAndExit(kExitRestart);
    } else if (target == "Beenden") {
        showDesktopIconsAndExit(kExitShutDown);
    } else {
        runProgram(target, "", "");
    }
}

// The shell's folder for a file: its text up to the last backslash, unless
// that backslash is the first character.
static std::string shellDirectory(const std::string& file, const std::string& directory)
{
    if (!directory.empty()) {
        return directory;
    }
    std::string::size_type slash = file.find_last_of('\\');
    return slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash + 1);
}

// Programs start directly in the bar's own current directory; folders,
// documents and addresses go to the shell's "Open" verb. Nothing started
// is waited for or tracked.
static void startFile(const std::string& file, const std::string& parameters, const std::string& directory,
                      ULONG shellFlags)
{
    std::string commandLine = file[0] == '"' ? file : "\"" + file + "\"";
    if (!parameters.empty()) {
        commandLine += " " + parameters;
    }
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    // A program in the 64-bit system folder starts from there, as from
    // Explorer, under the name it was stored with.
    NativeFiles native = {};
    std::string program = file[0] == '"' ? file : beginNativeFiles(file, native);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // The bar keeps "no disk" boxes to itself; a program it starts gets
    // them as from Explorer (the error mode is otherwise inherited).
    if (CreateProcessA(program == file ? nullptr : program.c_str(), writable.data(), nullptr, nullptr, FALSE,
                       NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE, nullptr,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        endNativeFiles(native);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return;
    }
    std::string shellFolder = shellDirectory(file, directory);
    SHELLEXECUTEINFOA execute = {};
    execute.cbSize = sizeof(execute);
    // A failed launch does nothing: no box of the shell's either, which
    // would also hold up the bar until someone closed it.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | shellFlags;
    execute.lpVerb = "Open";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    execute.lpDirectory = shellFolder.empty() ? nullptr : shellFolder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    // Some targets give no process handle even when they were opened.
    if (ShellExecuteExA(&execute) && execute.hProcess) {
        CloseHandle(execute.hProcess);
    }
    endNativeFiles(native);
}

// The shell wants COM on the thread that asks it, and the thread must not
// end before the shell has handed the request on.
static DWORD WINAPI runLaunches(LPVOID parameter)
{
    std::vector<Launch>* launches = static_cast<std::vector<Launch>*>(parameter);
    bool started = SUCCEEDED(CoInitialize(nullptr));
    for (const Launch& launch : *launches) {
        startFile(launch.file, launch.parameters, launch.directory, SEE_MASK_FLAG_DDEWAIT);
    }
    if (started) {
        CoUninitialize();
    }
    delete launches;
    return 0;
}

// A file on a network share or a removable drive may keep both ways of
// starting waiting for the network's time-out, and a local start takes a
// while too: the starts of a click run on a worker of their own, so that
// the bar goes on answering (and starting other entries) meanwhile.
static void startLaunches(const std::vector<Launch>& launches)
{
    if (launches.empty()) {
        return;
    }
    std::vector<Launch>* copy = new std::vector<Launch>(launches);
    HANDLE worker = CreateThread(nullptr, 0, runLaunches, copy, 0, nullptr);
    if (!worker) {
        // Without a worker they start as they always did.
        delete copy;
        for (const Launch& launch : launches) {
            startFile(launch.file, launch.parameters, launch.directory, 0);
        }
        return;
    }
    CloseHandle(worker);
}

void runProgram(const std::string& file, const std::string& parameters, const std::string& directory)
{
    // An empty target (a shortcut to a shell folder, no documents folder)
    // names nothing to start.
    if (file.empty()) {
        return;
    }
    Launch launch = {file, parameters, directory};
    if (collected) {
        collected->push_back(launch);
        return;
    }
    startLaunches(std::vector<Launch>(1, launch));
}

void exitWindows(unsigned mode)
{
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    ExitWindowsEx(mode, 0);
}

std::string specialFolderPath(int folder)
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, folder, &list) != S_OK || !list) {
        return std::string();
    }
    char path[MAX_PATH] = "";
    BOOL found = SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
    if (!found) {
        return std::string();
    }
    std::string text = path;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void openWebPage(int item)
{
    const char* key = item == kItemHomePage ? "home" : item == kItemHelpPage ? "help" : "download";
    // A packager sets the addresses in the language file; none, no page.
    std::string address = readWebAddress(programDirectory() + "lang\\germ_eng.lang", key);
    if (!address.empty()) {
        runProgram(address, "", "");
    }
}
