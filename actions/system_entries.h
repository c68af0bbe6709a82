#pragma once
#include <string>

// The stored name placed by menu item 23 to 32, or null for another item.
const char* systemEntryName(int item);
void placeSystemEntry(const std::string& name);
// The two removals change the file and the entries in memory; the caller
// rebuilds the bar afterwards.
void removeHoveredEntry();
void removeAllEntries();
