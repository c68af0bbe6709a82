#pragma once

int osVersion();
int taskbarTop();
bool hasDockedY(int position);
int dockedY(int position);
bool openBarWindow();
void setWindowAlpha(int window, int alpha);
void applySticky(int sticky);
bool buildSlots(int texture);
