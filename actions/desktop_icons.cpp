// Hiding the desktop icons: the shell's "Program Manager" window carries them.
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
    if (appState.desktopIconsWindow) {
        // Never waits on the shell: a hung Explorer must not hang the bar.
        ShowWindowAsync(appState.desktopIconsWindow, hide == 1 ? SW_HIDE : SW_SHOW);
    }
}
