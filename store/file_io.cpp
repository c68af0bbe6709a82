// Whole-file reads and writes with C stdio: small, and the same on Linux
// and MinGW.
#include "store/file_io.h"

#include <cerrno>
#include <cstdio>

// Moves whole files between disk and memory in binary mode, so line ends stay untouched. Writing
// and deleting call fileStep after each disk step, even a failed one; reading never does.
void (*fileStepHook)() = nullptr;

void fileStep()
{
    if (fileStepHook)
        fileStepHook();
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::FILE* file = openFile(path, "rb");
    if (!file)
        return false;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        // A short read means end or error, which ferror tells apart; a 16384-byte file needs a
        // second read returning 0.
        if (got < sizeof buffer) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = openFile(path, "wb");
    if (!file)
        return false;
    fileStep();
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The call stands left of && so that it runs even after a short write; likewise fclose below.
    ok = std::fflush(file) == 0 && ok;
    fileStep();
    ok = std::fclose(file) == 0 && ok;
    fileStep();
    return ok;
}

bool isMarkedMidCopy(const std::string& path)
{
    std::FILE* file = openFile(path, "rb");
    if (!file)
        return false;
    int first = std::fgetc(file);
    std::fclose(file);
    // An empty file gives EOF, not 0, so it counts as unmarked.
    return first == static_cast<unsigned char>(kInterruptedCopyMark);
}

bool deleteFile(const std::string& path)
{
    bool ok = removeFile(path);
    fileStep();
    return ok;
}

bool fileIsPresent(const std::string& path)
{
    // Cleared so that a stale ENOENT cannot make a present file look absent.
    errno = 0;
    std::FILE* file = openFile(path, "rb");
    if (file) {
        std::fclose(file);
        return true;
    }
    return errno != ENOENT;
}
