// libFuzzer target: the preference parser. Any input opens; a written key
// reads back after a rewrite; a second rewrite changes nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/file_io.h"
#include "store/preference_file.h"

namespace {

// In memory where possible, as file writes on disk would slow every run.
std::string scratchPath()
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(base) + "/ornilo-fuzz-" + std::to_string(getpid()) + ".ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = scratchPath();
    if (!writeWholeFile(path, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    if (!preferenceFile.open(path))
        std::abort();
    preferenceFile.readNumber("sound", 0);
    preferenceFile.readText("1", "Error");
    preferenceFile.selectGroup("english");
    preferenceFile.readText("1", "Error");
    preferenceFile.selectGroup("");
    preferenceFile.writeText("fuzzkey", "value");
    preferenceFile.close();

    std::string first;
    readWholeFile(path, first);
    if (!preferenceFile.open(path) || preferenceFile.readText("FUZZKEY", "") != "value")
        std::abort();
    preferenceFile.writeText("fuzzkey", "value");
    preferenceFile.close();
    std::string second;
    readWholeFile(path, second);
    if (first != second)
        std::abort();
    deleteFile(path);
    return 0;
}
