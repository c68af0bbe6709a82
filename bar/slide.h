#pragma once

void onArrowClicked();
void slideIn();
void slideOut();
void slideOutIfShown();
void applyPositionChange();
void playSlideSound();
void playAddedSound();

// The next x of a slide from x toward the shown (0) or parked (width - 20)
// place, in 32-pixel steps; x itself once it is there.
int nextSlideX(int x, bool shown, int width);
