// libFuzzer target: the entry list reader and the operations on top of it.
// Any file reads into at most 101 entries, the first pairs of its lines;
// an added slot is then taken, and a removed one is not.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/entry_list.h"
#include "store/file_io.h"
#include "store/line_cipher.h"
#include "store/settings.h"

namespace {

// In memory where possible: a rename over a file on disk starts a write-back
// on ext4, which would slow every run a hundredfold.
std::string scratchFolder()
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = std::string(base) + "/ornilo-fuzz-entries-" + std::to_string(getpid()) + "/";
    mkdir(folder.c_str(), 0700);
    return folder;
}

bool anyLineIs(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = scratchFolder();
    setProfileDirectory(folder);
    const std::string file = folder + "icons.orni";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    deleteFile(folder + "icons2.orni");
    if (!writeWholeFile(file, bytes))
        return 0;
    std::vector<std::string> lines = splitLines(bytes);
    for (std::string& line : lines)
        line = decipherLine(line);

    EntryTable table;
    readEntries(table);
    const std::size_t pairs = std::min<std::size_t>(kEntryCapacity, (lines.size() + 1) / 2);
    if (table.count < 0 || static_cast<std::size_t>(table.count) != pairs)
        std::abort();
    for (int i = 0; i < table.count; ++i) {
        const std::size_t k = 2 * static_cast<std::size_t>(i);
        if (table.slotText[i] != lines[k] || table.target[i] != (k + 1 < lines.size() ? lines[k + 1] : ""))
            std::abort();
        slotNumber(table.slotText[i]);
    }

    // Negative slots too: the file may hold any text. An addition goes to
    // the end; a removal leaves no line that reads the slot's number.
    const int slot = size > 0 ? static_cast<int>(data[size - 1]) - 64 : 7;
    const std::string slotText = std::to_string(slot);
    const std::string target = "C:\\Programme\\x.exe";
    if (isSlotTaken(slot) != anyLineIs(lines, slotText))
        std::abort();
    appendEntry(slot, target);
    std::vector<std::string> added;
    if (!readEncipheredLines(file, added) || added.size() != lines.size() + 2 ||
        !std::equal(lines.begin(), lines.end(), added.begin()) || added[lines.size()] != slotText ||
        added[lines.size() + 1] != target)
        std::abort();
    removeEntries(slot);
    std::vector<std::string> removed;
    if (!readEncipheredLines(file, removed) || anyLineIs(removed, slotText) || removed.size() > lines.size())
        std::abort();
    return 0;
}
