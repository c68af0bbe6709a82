#pragma once
#include <string>

#include "store/entry_list.h"

void loadImages();
int textureImage(int texture);  // -1 when the texture has no image
void drawSlotFaces(const EntryTable& table, int texture);
void rebuildSlotFaces();
