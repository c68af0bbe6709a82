/*
 * A slider fades the bar and stores each change.
 */
#pragma once

void openTransparencyDialog();
/* Position 255 gives alpha 25, not 0. */
void onTransparencyChanged();
void closeTransparencyDialog();
