// Hiding the desktop icons, wherever the shell keeps them; again after
// Explorer restarts, whose new icons are shown.
#include "actions/desktop_icons.h"

#include <windows.h>

#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

void applyDesktopIcons()
{
    int hide = settings.hideDesktopIcons;
    if (hide != 0 && hide != 1) {
        return;
    }
    setMenuItemState(kPopupMenu, kItemHideDesktopIcons, hide == 1);
    if (hide == 1) {
        hideDesktopIcons();
    } else {
        showDesktopIcons();
    }
}
