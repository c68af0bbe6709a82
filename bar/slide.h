#pragma once

void onArrowClicked();
void slideIn();
void slideOut();
void slideOutIfShown();
void applyPositionChange();
void playSlideSound();
void playAddedSound();

// Puts the bar at the place barShown names, at its measured width, and
// makes that the place the next slide starts from.
void placeBarAtRest();

// The next x of a slide from x toward the shown (0) or parked (width - 20)
// place, in 32-pixel steps; x itself once it is there.
int nextSlideX(int x, bool shown, int width);
// The same between a shown place left and a parked place right - 20.
int nextSlideX(int x, bool shown, int left, int right);
