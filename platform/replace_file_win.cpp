// The one-step file replace of the store, for Windows: MoveFileEx replaces
// an existing file in a single rename on the same volume.
#include <windows.h>

#include <string>

// The file last found held open by another program. While it stays held,
// the next writes copy at once instead of waiting again: a slider drag
// writes at every step and must not stall at each one.
static std::string heldFile;

// Another program reading the file (a virus scanner, an editor) blocks the
// rename until it lets go. Waiting a little covers the scanners; after that
// the new content is copied over the file in place rather than lost.
bool replaceFile(const std::string& from, const std::string& to)
{
    // A write-protected file stays as it is, at once (Windows refuses the
    // move anyway, and waiting would not change that).
    DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return false;
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const int attempts = to == heldFile ? 1 : 10;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            Sleep(20);
        }
        if (MoveFileExA(from.c_str(), to.c_str(), flags)) {
            heldFile.clear();
            return true;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED) {
            return false;
        }
    }
    heldFile = to;
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
        return false;
    }
    DeleteFileA(from.c_str());
    return true;
}
