// The entry list file "icons.orni": pairs of lines (slot number, target),
// kept enciphered at rest. Every operation deciphers the file in memory;
// a change is written enciphered to "icons2.orni" and moved over the file
// in one step, so a kill leaves the old or the new list, never a mixture.
#include "store/entry_list.h"

#include <vector>

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "store/preference_file.h"
#include "store/settings.h"

namespace {

std::string entryPath()
{
    return profileDirectory() + "icons.orni";
}

std::string entryTemporaryPath()
{
    return profileDirectory() + "icons2.orni";
}

std::string decimalText(int number)
{
    return std::to_string(number);
}

// Reads the plain lines; a missing file gives no lines. False when the file
// exists but cannot be read, which ends the operation without writing.
bool readListOrNone(std::vector<std::string>& lines, bool& missing)
{
    missing = false;
    if (readEncipheredLines(entryPath(), entryTemporaryPath(), lines))
        return true;
    lines.clear();
    missing = !fileIsPresent(entryPath());
    return missing;
}

void writeList(const std::vector<std::string>& lines)
{
    writeEncipheredLines(entryPath(), entryTemporaryPath(), lines);
}

}  // namespace

// Blanks, then a number as the settings write it.
int slotNumber(const std::string& slotText)
{
    std::size_t start = slotText.find_first_not_of(" \t");
    return start == std::string::npos ? 0 : parseNumber(slotText.substr(start));
}

// Only the first 101 pairs fit the table; later pairs stay in the file.
void readEntries(EntryTable& table)
{
    std::vector<std::string> lines;
    if (!readEncipheredLines(entryPath(), entryTemporaryPath(), lines)) {
        table.count = 0;
        return;
    }
    table = EntryTable();
    for (std::size_t k = 0; k < lines.size() && table.count < kEntryCapacity; k += 2) {
        table.slotText[table.count] = lines[k];
        table.target[table.count] = k + 1 < lines.size() ? lines[k + 1] : std::string();
        ++table.count;
    }
}

// A damaged list is set aside: the bar starts empty and takes new entries.
void loadEntries(EntryTable& table)
{
    setAsideIfDamaged(entryPath(), entryTemporaryPath());
    readEntries(table);
}

void appendEntry(int slot, const std::string& target)
{
    std::vector<std::string> lines;
    bool missing;
    if (!readListOrNone(lines, missing))
        return;
    lines.push_back(decimalText(slot));
    lines.push_back(target);
    writeList(lines);
}

// Every line equal to the slot's number goes with the line after it; all
// lines are compared, but no target is a bare number.
void removeEntries(int slot)
{
    std::vector<std::string> lines;
    bool missing;
    if (!readListOrNone(lines, missing))
        return;
    const std::string wanted = decimalText(slot);
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] == wanted)
            ++k;
        else
            kept.push_back(lines[k]);
    }
    // An unchanged list is not rewritten; a missing file is created empty.
    if (missing || kept.size() != lines.size())
        writeList(kept);
}

void clearEntries(EntryTable& table)
{
    deleteFile(entryPath());
    readEntries(table);
}

// A missing file is created empty, as every addition attempt leaves one.
bool isSlotTaken(int slot)
{
    std::vector<std::string> lines;
    bool missing;
    if (!readListOrNone(lines, missing))
        return false;
    if (missing)
        writeList(lines);
    const std::string wanted = decimalText(slot);
    for (const std::string& line : lines)
        if (line == wanted)
            return true;
    return false;
}
