#pragma once
#include <windows.h>

#include <string>

#include "store/entry_list.h"

void loadImages();
void drawSlotFaces(const EntryTable& table, int texture);
// The same in two steps, for a rebuild: the faces are drawn before the
// buttons are made, so that each button is made with its own picture
// (slotButtonImage) and its name (slotButtonName, the text of its tool
// tip), and the tool tips follow on the new buttons.
void drawFaceImages(const EntryTable& table, int texture);
int slotButtonImage(int slot, int texture);
std::string slotButtonName(int slot);
void setSlotToolTips();
void rebuildSlotFaces();
// After an entry was written to the slot: unless the entry table read back
// from the file holds it, the slot shows empty again.
void emptySlotUnlessStored(int slot);
// Icon index of a file, or null (also for "not a file with icons").
HICON extractIcon(const std::string& file, int index);
// The bare icon of an entry's face on a slot button, until faces are drawn.
void showEntryIcon(int gadget, const std::string& target);
