// The one-step file replace of the store, for Windows: MoveFileEx replaces
// an existing file in a single rename on the same volume.
#include <windows.h>

#include <string>

// Another program reading the file (a virus scanner, an editor) blocks the
// rename until it lets go. Waiting a little covers the scanners; after that
// the new content is copied over the file in place rather than lost.
bool replaceFile(const std::string& from, const std::string& to)
{
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), flags)) {
            return true;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED) {
            return false;
        }
        Sleep(20);
    }
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
        return false;
    }
    DeleteFileA(from.c_str());
    return true;
}
