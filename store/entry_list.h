// The entry list file "icons.orni": pairs of lines (slot number, target).
#pragma once
#include <string>

const int kEntryCapacity = 101;

struct EntryTable {
    std::string slotText[kEntryCapacity];
    std::string target[kEntryCapacity];
    int count = 0;
};

// Leading decimal digits of a slot text (blanks and a sign allowed), 0 if none.
int slotNumber(const std::string& slotText);

void readEntries(EntryTable& table);
// The read at the start, which first sets a damaged file aside.
void loadEntries(EntryTable& table);
void appendEntry(int slot, const std::string& target);
void removeEntries(int slot);
void clearEntries(EntryTable& table);
bool isSlotTaken(int slot);
