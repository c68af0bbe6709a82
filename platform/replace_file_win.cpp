// The one-step file replace of the store, for Windows: MoveFileEx replaces
// an existing file in a single rename on the same volume.
#include <windows.h>

#include <string>

bool replaceFile(const std::string& from, const std::string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
