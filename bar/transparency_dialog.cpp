// The small window with one slider that sets how see-through the bar is.
#include "bar/transparency_dialog.h"

#include <windows.h>

#include "bar/bar_window.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

static const int kDialogRightMargin = 168;  // outer left edge from the screen's right
static const int kDialogTop = 40;
static const int kDialogClientWidth = 160;
static const int kDialogClientHeight = 50;

// A second call replaces the open dialog with a fresh one at the same place.
void openTransparencyDialog()
{
    if (!openDialogWindow(kTransparencyWindow, appState.barRight - kDialogRightMargin, kDialogTop,
                          kDialogClientWidth, kDialogClientHeight, "Transparenz") ||
        !setGadgetParentWindow(kTransparencyWindow)) {
        return;
    }
    if (createTrackBar(kSliderGadget, 20, 20, 120, 20, 0, 255)) {
        // Setting the start position sends no notification: nothing is stored.
        setGadgetState(kSliderGadget, settings.transparency);
        SetFocus(gadgetHandle(kSliderGadget));  // the keys move the slider at once
    }
}

// Every notification of the slider: each drag step, key, click and drag end.
void onTransparencyChanged()
{
    int position = gadgetState(kSliderGadget);
    setWindowAlpha(kBarWindow, 255 - position);
    settings.transparency = position;
    saveSetting("transparenz", position);
}

void closeTransparencyDialog()
{
    closeWindow(kTransparencyWindow);
}
