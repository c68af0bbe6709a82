/*
 * Lets the tests act on the Unix side through a shell and checks the effect from the Windows side.
 * A Windows path is translated and quoted into a command line, the shell is started without a
 * wait, and runUnix learns the exit code from a temporary file that it polls. Immutability is set
 * through runUnix too, but whether it took effect is judged by trying to write. A path that cannot
 * be translated or a command that fails is a gtest failure as well as a return value.
 */
#include "tests/wine/unix_files.h"

#include <gtest/gtest.h>

#include "store/file_io.h"

std::string unixPath(const std::string& windowsPath)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    // Looked up at run time because only Wine's kernel32 has this function; elsewhere the pointer
    // is null and the path counts as untranslatable.
    ToUnix toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // With -1 as the length, the count includes the terminating null.
    int length = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, &wide[0], length);
    char* path = toUnix ? toUnix(wide.c_str()) : nullptr;
    if (!path) {
        ADD_FAILURE() << "no Unix path for " << windowsPath;
        return "";
    }
    std::string result = path;
    // Wine allocates the string on the process heap and leaves it to the caller to free, hence the
    // copy first.
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

std::string singleQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// Wine hands back no handles for a Unix program, only what was on its
// stack: closing those closed whatever handle of ours had that value (a
// registry key, the bar's process), so they are left alone.
bool startUnixShell(const std::string& commandLine)
{
    std::string line = "Z:\\bin\\sh -c \"" + commandLine + "\"";
    // Unix paths are UTF-8: the command line goes over as such, not as ANSI.
    int length = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, &wide[0], length);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a buffer of our own.
    if (!CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "cannot start " << line << " (error " << GetLastError() << ")";
        return false;
    }
    return true;
}

// Wine cannot wait for a Unix process it started, so the command runs in a
// shell that writes its exit code to a file when it is done.
bool runUnix(const std::string& commandLine, DWORD timeoutMs)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH];
    GetTempFileNameA(temp, "sh", 0, name);  // created: it needs a Unix path
    const std::string status = name;
    if (!startUnixShell(commandLine + "; echo $? >" + singleQuoted(unixPath(status)))) {
        DeleteFileA(status.c_str());
        return false;
    }
    std::string code;
    bool ended = false;
    // The unsigned difference stays right when the tick count wraps round to 0.
    for (DWORD start = GetTickCount(); !ended && GetTickCount() - start < timeoutMs; Sleep(10)) {
        code.clear();
        // The file starts out empty, and echo ends its output with a newline: until that is there,
        // the code may be missing or half written.
        ended = readWholeFile(status, code) && !code.empty() && code.back() == '\n';
    }
    DeleteFileA(status.c_str());
    if (!ended) {
        ADD_FAILURE() << "did not end: " << commandLine;
    } else if (code != "0\n") {
        ADD_FAILURE() << "exit code " << code << " of " << commandLine;
    }
    return ended && code == "0\n";
}

static bool canCreateIn(const std::string& folder)
{
    std::string probe = folder + "\\immutable-probe.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    DeleteFileA(probe.c_str());
    return true;
}

static bool canWrite(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so it would pass for a folder if it were not
    // ruled out first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return canCreateIn(path);
    }
    // OPEN_EXISTING without a write tests the right to write and leaves the contents as they are.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool setImmutable(const std::string& windowsPath, bool immutable)
{
    std::string path = unixPath(windowsPath);
    if (path.empty()) {
        return false;
    }
    // The result is not used here: the loop below decides by what Windows can do, for up to 300
    // tries 10 ms apart, about 3 seconds.
    runUnix(std::string("/usr/bin/chattr ") + (immutable ? "+i " : "-i ") + singleQuoted(path));
    for (int wait = 0; wait < 300; ++wait) {
        if (canWrite(windowsPath) != immutable) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

bool immutableFilesWork(const std::string& folder)
{
    // The folder must end in a backslash, since the name is appended as it is.
    std::string probe = folder + "immutable-check.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    bool works = setImmutable(probe, true);
    // Undone even when the first call reported no effect, because an immutable file could not be
    // deleted.
    setImmutable(probe, false);
    DeleteFileA(probe.c_str());
    return works;
}

// When not wanted, no command is run and set_ stays false, so the destructor has nothing to undo.
Immutable::Immutable(const std::string& windowsPath, bool wanted)
    : path_(windowsPath), set_(wanted && setImmutable(windowsPath, true))
{
}

Immutable::~Immutable()
{
    if (set_) EXPECT_TRUE(setImmutable(path_, false)) << "still immutable: " << path_;
}
