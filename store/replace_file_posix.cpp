// The one-step file replace of the store, for POSIX systems: rename()
// replaces an existing target atomically within one file system.
#include "store/file_io.h"

#include <cstdio>

bool replaceFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (!isMarkedMidCopy(to))
        deleteFile(from);
    return false;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool removeFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}
