// The last-write time of a file without stalling the bar: a removable drive
// without its medium or a network share that does not answer can keep a
// file query waiting for many seconds. Files on such drives are asked on a
// worker that is waited for a bounded time; a drive whose worker is still
// waiting counts as unreachable until it answers.
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace {

struct Probe {
    std::wstring path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    bool found;
    HANDLE done;
    LONG owners;  // the waiting caller and the worker
};

void releaseProbe(Probe* probe)
{
    if (InterlockedDecrement(&probe->owners) == 0) {
        CloseHandle(probe->done);
        delete probe;
    }
}

DWORD WINAPI runProbe(LPVOID parameter)
{
    Probe* probe = static_cast<Probe*>(parameter);
    // No "insert a disk" box for a drive without its medium.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    probe->found = GetFileAttributesExW(probe->path.c_str(), GetFileExInfoStandard, &probe->data) != FALSE;
    SetErrorMode(oldMode);
    SetEvent(probe->done);
    releaseProbe(probe);
    return 0;
}

// A probe per drive or share that did not answer in time, kept until it does.
struct Waiting {
    std::string root;
    Probe* probe;
};
const int kMaxWaiting = 32;
Waiting waiting[kMaxWaiting];

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "C:\", or "\\server\share\" of a network path; empty for a relative name.
std::string rootOf(const std::string& path)
{
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
        return path.substr(0, 2) + "\\";
    }
    if (path.size() < 3 || !isSeparator(path[0]) || !isSeparator(path[1])) {
        return std::string();
    }
    size_t server = path.find_first_of("\\/", 2);
    size_t share = server == std::string::npos ? server : path.find_first_of("\\/", server + 1);
    return share == std::string::npos ? path + "\\" : path.substr(0, share + 1);
}

// A drawing of all faces asks for the drive of every entry, mostly the same
// one or two; the system opens the drive's root for each question (under
// Wine a few round trips to its server). An answer serves for a second.
const DWORD kDriveTypeKeptMs = 1000;

UINT driveType(const std::string& root)
{
    struct KnownDrive {
        char letter;
        UINT type;
        DWORD askedAt;
    };
    static KnownDrive known[26];
    char letter = static_cast<char>(root[0] | 0x20);
    DWORD now = GetTickCount();
    if (letter < 'a' || letter > 'z') {
        return GetDriveTypeA(root.c_str());
    }
    KnownDrive& drive = known[letter - 'a'];
    if (drive.letter != letter || now - drive.askedAt > kDriveTypeKeptMs) {
        drive = KnownDrive{letter, GetDriveTypeA(root.c_str()), now};
    }
    return drive.type;
}

bool rootAnswersAtOnce(const std::string& root)
{
    if (root.empty()) {
        return true;
    }
    if (!isSeparator(root[0])) {
        UINT type = driveType(root);
        return type == DRIVE_FIXED || type == DRIVE_RAMDISK || type == DRIVE_NO_ROOT_DIR;
    }
    return false;
}

// The slot of root's unanswered probe; a probe that has answered meanwhile
// is let go, and its slot is free again.
Waiting* waitingFor(const std::string& root)
{
    for (Waiting& entry : waiting) {
        if (entry.probe && WaitForSingleObject(entry.probe->done, 0) == WAIT_OBJECT_0) {
            releaseProbe(entry.probe);
            entry = Waiting{};
        }
    }
    for (Waiting& entry : waiting) {
        if (entry.probe && lstrcmpiA(entry.root.c_str(), root.c_str()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// Attributes of a file whose data lies elsewhere: FILE_ATTRIBUTE_OFFLINE,
// FILE_ATTRIBUTE_RECALL_ON_OPEN and FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS.
const DWORD kDataElsewhere = 0x1000 | 0x40000 | 0x400000;

FileAnswer answerOf(bool found, const WIN32_FILE_ATTRIBUTE_DATA& data)
{
    if (!found) {
        return FileMissing;
    }
    return (data.dwFileAttributes & kDataElsewhere) ? FileOnlineOnly : FileFound;
}

// Asked on a worker; unreachable when it has not answered within waitMs.
FileAnswer probeFile(const std::wstring& path, const std::string& root, DWORD waitMs,
                     WIN32_FILE_ATTRIBUTE_DATA& data)
{
    if (waitingFor(root)) {
        return FileUnreachable;
    }
    Probe* probe = new Probe{path, {}, false, CreateEventA(nullptr, TRUE, FALSE, nullptr), 2};
    HANDLE worker = probe->done ? CreateThread(nullptr, 0, runProbe, probe, 0, nullptr) : nullptr;
    if (!worker) {
        if (probe->done) {
            CloseHandle(probe->done);
        }
        delete probe;
        return FileUnreachable;
    }
    CloseHandle(worker);
    if (WaitForSingleObject(probe->done, waitMs) == WAIT_OBJECT_0) {
        data = probe->data;
        FileAnswer answer = answerOf(probe->found, probe->data);
        releaseProbe(probe);
        return answer;
    }
    for (Waiting& entry : waiting) {
        if (!entry.probe) {
            entry = Waiting{root, probe};
            return FileUnreachable;
        }
    }
    releaseProbe(probe);
    return FileUnreachable;
}

// The root of a wide name, in the code page where it matters: the drive
// letter and the separators are ASCII, and a lossy server name still tells
// one share from another well enough to bound its wait.
std::string plainRoot(const std::wstring& path)
{
    return rootOf(ansiText(path));
}

FileAnswer lookAt(const std::wstring& path, DWORD waitMs, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    data = WIN32_FILE_ATTRIBUTE_DATA{};
    std::string root = plainRoot(path);
    if (!rootAnswersAtOnce(root)) {
        return probeFile(path, root, waitMs, data);
    }
    bool found = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
    return answerOf(found, data);
}

}  // namespace

FileAnswer fileWriteTime(const std::string& path, DWORD waitMs, unsigned long long& written)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    NativeFiles native;
    std::string name = beginNativeFiles(path, native);
    FileAnswer answer = lookAt(wideText(name), waitMs, data);
    endNativeFiles(native);
    written = answer != FileFound ? 0
                                  : static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                                        data.ftLastWriteTime.dwLowDateTime;
    return answer;
}

FileAnswer fileAttributes(const std::wstring& path, DWORD waitMs, DWORD& attributes)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FileAnswer answer = lookAt(path, waitMs, data);
    // Only the attributes are asked for here: a file kept online only is
    // found as any other (nothing of its data is read).
    if (answer == FileOnlineOnly) {
        answer = FileFound;
    }
    attributes = answer == FileFound ? data.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    return answer;
}

bool isOnlineOnly(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kDataElsewhere) != 0;
}
