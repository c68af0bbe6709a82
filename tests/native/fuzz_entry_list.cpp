// libFuzzer target: the entry list reader and the operations on top of it,
// one per input (its last byte picks the operation and the slot). Any file
// reads into at most 101 entries, the first pairs of its lines; an added
// slot comes last, and a removed one leaves no line with its number. A file
// marked as an interrupted copy, with no temporary file, is damaged.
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
// on ext4, which would slow every run a hundredfold. Removed at the end.
std::string scratchFolder()
{
    // Never destroyed, so that the exit handler can still use it.
    static const std::string* folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string* made = new std::string(std::string(base) + "/ornilo-fuzz-entries-" + std::to_string(getpid()) + "/");
        mkdir(made->c_str(), 0700);
        std::atexit([] {
            deleteFile(scratchFolder() + "icons.orni");
            deleteFile(scratchFolder() + "icons2.orni");
            rmdir(scratchFolder().c_str());
        });
        return made;
    }();
    return *folder;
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

    // Negative slots too: the file may hold any text.
    const unsigned choice = size > 0 ? data[size - 1] : 0;
    const int slot = static_cast<int>(choice >> 2) - 16;
    const std::string slotText = std::to_string(slot);
    const std::string target = "C:\\Programme\\x.exe";
    std::vector<std::string> after;
    // A marked file without its temporary file is damaged: it reads as no
    // entries, and nothing writes over it.
    if (!bytes.empty() && bytes[0] == kInterruptedCopyMark) {
        EntryTable table;
        readEntries(table);
        if (table.count != 0 || isSlotTaken(slot))
            std::abort();
        appendEntry(slot, target);
        removeEntries(slot);
        std::string now;
        if (!readWholeFile(file, now) || now != bytes)
            std::abort();
        return 0;
    }
    switch (choice & 3) {
    case 0: {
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
        break;
    }
    case 1:
        if (isSlotTaken(slot) != anyLineIs(lines, slotText))
            std::abort();
        break;
    case 2:
        appendEntry(slot, target);
        if (!readEncipheredLines(file, after) || after.size() != lines.size() + 2 ||
            !std::equal(lines.begin(), lines.end(), after.begin()) || after[lines.size()] != slotText ||
            after[lines.size() + 1] != target)
            std::abort();
        break;
    default:
        removeEntries(slot);
        if (!readEncipheredLines(file, after) || anyLineIs(after, slotText) || after.size() > lines.size())
            std::abort();
        if (!anyLineIs(lines, slotText) && after != lines)
            std::abort();
        break;
    }
    return 0;
}
