#pragma once

int osVersionClass(bool known, unsigned long platformId, unsigned long major, unsigned long minor);
int osVersion();
bool hasTranslucency(int versionClass);
int taskbarTop();
bool hasDockedY(int position);
int dockedY(int position);
bool openBarWindow();
void setWindowAlpha(int window, int alpha);
void applySticky(int sticky);
bool buildSlots(int texture);
