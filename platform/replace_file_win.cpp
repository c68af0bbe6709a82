// The one-step file replace of the store, for Windows: MoveFileEx replaces
// an existing file in a single rename on the same volume.
#include <windows.h>

#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "store/file_io.h"

namespace {

// A profile folder whose name has no form in the ANSI code page (and no
// short name) is known to the store by a stand-in with '?' for the letters
// the code page lacks, which no real file name holds; its files are opened
// by the folder's wide name.
std::wstring storeName(const std::string& path)
{
    const std::string& standIn = wideStoreStandIn();
    std::wstring prefix;
    std::string rest = path;
    if (!standIn.empty() && path.compare(0, standIn.size(), standIn) == 0) {
        prefix = wideStoreFolder();
        rest = path.substr(standIn.size());
    }
    return prefix + wideText(rest);
}

const DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
const DWORD kRetryWaitMs = 10;

// A read-only file refuses every write. Windows reports that and a file
// held open by another program alike (ERROR_ACCESS_DENIED); the attribute
// tells them apart, so a refused write fails at once instead of waiting.
bool isReadOnly(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(storeName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool heldOrRefused(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

bool writeAt(HANDLE file, DWORD offset, const char* data, DWORD size)
{
    DWORD written = 0;
    return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool cutAt(HANDLE file, DWORD size)
{
    return SetFilePointer(file, static_cast<LONG>(size), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(file);
}

// Opening the file for writing tells a program that holds it (a sharing
// violation) from a refusal, which no wait can help.
enum CopyResult { Copied, Held, Refused, LeftMarked };

// A file held open by a program that lets others write but not rename it
// (the C runtime's readers do that) gets the new content written into it.
// Its first byte is a zero while the copy is incomplete, so a kill in
// between leaves a file that the next read recognises and completes from
// the temporary file, which stays until the copy is done.
CopyResult copyInPlace(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!readWholeFile(from, bytes) || bytes.size() > 0x7FFFFFFF) {
        return Refused;
    }
    HANDLE file = CreateFileW(storeName(to).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Held : Refused;
    }
    const char mark = kInterruptedCopyMark;
    if (!writeAt(file, 0, &mark, 1)) {
        CloseHandle(file);
        return Refused;
    }
    fileStep();
    const DWORD size = static_cast<DWORD>(bytes.size());
    bool ok;
    if (size == 0) {
        ok = cutAt(file, 0);
    } else {
        // The body reaches the disk before the mark goes.
        ok = writeAt(file, 1, bytes.data() + 1, size - 1) && cutAt(file, size) && FlushFileBuffers(file);
        fileStep();
        ok = ok && writeAt(file, 0, bytes.data(), 1);
    }
    CloseHandle(file);
    fileStep();
    return ok ? Copied : LeftMarked;
}

// So that a power cut after the replace leaves the new content, not a
// file whose blocks never reached the disk.
void flushToDisk(const std::string& path)
{
    HANDLE file = CreateFileW(storeName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file);
        CloseHandle(file);
    }
}

// While the real file is marked, the temporary file is its only whole copy.
void discardTemporary(const std::string& from, const std::string& to)
{
    if (!isMarkedMidCopy(to)) {
        DeleteFileW(storeName(from).c_str());
    }
}

}  // namespace

// A file held open by another program is written in place when that
// program lets others write; otherwise one short wait gives it the chance
// to let go (a scanner or an indexer glancing at the file), and after that
// the change is dropped. So the worst case per call is one wait of
// kRetryWaitMs and the copy; a read-only or otherwise refused file costs
// no wait at all.
bool replaceFile(const std::string& from, const std::string& to)
{
    if (isReadOnly(to)) {
        discardTemporary(from, to);
        return false;
    }
    flushToDisk(from);
    CopyResult copied = Held;
    for (int attempt = 0; attempt < 2 && copied == Held; ++attempt) {
        if (attempt > 0) {
            Sleep(kRetryWaitMs);
        }
        if (MoveFileExW(storeName(from).c_str(), storeName(to).c_str(), kMoveFlags)) {
            return true;
        }
        if (!heldOrRefused(GetLastError())) {
            copied = Refused;
            break;
        }
        copied = copyInPlace(from, to);
    }
    if (copied == LeftMarked) {
        return false;  // the temporary file completes it at the next read
    }
    discardTemporary(from, to);
    fileStep();
    return copied == Copied;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(storeName(path).c_str(), wideMode.c_str());
}

bool removeFile(const std::string& path)
{
    return _wremove(storeName(path).c_str()) == 0;
}
