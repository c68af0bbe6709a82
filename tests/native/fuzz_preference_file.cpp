// libFuzzer target: the preference parser. Any input opens; reads alone
// leave the file byte for byte; a written key reads back after a rewrite,
// and a second rewrite changes nothing. The last byte picks reads or writes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/file_io.h"
#include "store/preference_file.h"

namespace {

// In memory where possible, as file writes on disk would slow every run;
// removed when the fuzzer ends.
std::string scratchPath()
{
    // Never destroyed, so that the exit handler can still use it.
    static const std::string* path = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string* made = new std::string(std::string(base) + "/ornilo-fuzz-" + std::to_string(getpid()) + ".ini");
        std::atexit([] { std::remove(scratchPath().c_str()); });
        return made;
    }();
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = scratchPath();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!writeWholeFile(path, bytes))
        return 0;
    if (!preferenceFile.open(path))
        std::abort();
    preferenceFile.readNumber("sound", 0);
    preferenceFile.readText("1", "Error");
    preferenceFile.selectGroup("english");
    preferenceFile.readText("1", "Error");
    preferenceFile.selectGroup("");
    if (size > 0 && data[size - 1] % 2 == 0) {
        preferenceFile.close();
        std::string after;
        if (!readWholeFile(path, after) || after != bytes)
            std::abort();
        return 0;
    }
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
    return 0;
}
