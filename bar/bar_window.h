#pragma once

bool hasTranslucency(int versionClass);
int taskbarTop();
bool hasDockedY(int position);
int dockedY(int position);
// Measures the primary monitor's work area for the bar: its width (and so
// the slot count), the edges it is shown and parked against and the y of
// the top position (AppState).
void measureBarArea();
bool openBarWindow();
void setWindowAlpha(int window, int alpha);
void applySticky(int sticky);
bool buildSlots(int texture);
// Slot k of this bar is gadget 100 + k for k < slotCount; other numbers
// (a slot stored on a wider screen, a negative one) have no button.
bool isSlotGadget(int gadget);
int slotGadget(int slot);  // -1 when the slot has no button
// The picture of an empty slot in this texture.
int slotImage(int texture);
