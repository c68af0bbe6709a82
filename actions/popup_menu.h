/*
 * Build the menu before marking or showing it; both act on it.
 */
#pragma once

void buildPopupMenu();
void showPopupMenu();
void setLanguageMarks();
