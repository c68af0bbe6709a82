// The one popup menu of every command, rebuilt with its marks at each reload.
#include "actions/popup_menu.h"

#include <windows.h>

#include "actions/autostart.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

static const char* const kVersionLine = "Ornilo 1.0";
static const char* const kNoticeLine = "Freeware";

static const std::string& label(int n)
{
    return labelTable.text[n];
}

// Item and label numbers must run in step: items 23 to 32 with firstLabel 14 take labels 14 to 23.
static void addItems(int firstItem, int lastItem, int firstLabel)
{
    for (int item = firstItem; item <= lastItem; ++item) {
        addMenuItem(item, label(firstLabel + item - firstItem));
    }
}

// A value other than 0 or 1 clears both marks.
static void setPairMarks(int value, int itemFor0, int itemFor1)
{
    setMenuItemState(kPopupMenu, itemFor0, value == 0);
    setMenuItemState(kPopupMenu, itemFor1, value == 1);
}

static void addTextureMenu()
{
    openSubMenu(label(1));
    openSubMenu(label(2));
    addItems(kItemFirstTexture, kItemPlainTexture, 3);
    closeSubMenu();
    closeSubMenu();
}

static void addSubMenu(int titleLabel, int firstItem, int firstLabel, int secondItem, int secondLabel)
{
    openSubMenu(label(titleLabel));
    addMenuItem(firstItem, label(firstLabel));
    addMenuItem(secondItem, label(secondLabel));
    closeSubMenu();
}

static void addInformationMenu()
{
    openSubMenu(label(40));
    addMenuItem(kItemVersionLine, kVersionLine);
    addMenuItem(kItemNoticeLine, kNoticeLine);
    addMenuSeparator();
    addMenuItem(kItemHomePage, label(43));
    addMenuItem(kItemHelpPage, label(44));
    closeSubMenu();
}

// Sets no mark for hiding the desktop icons or for the language; applyDesktopIcons and
// setLanguageMarks do that, so they have to run after a rebuild.
void buildPopupMenu()
{
    if (!createPopupMenu(kPopupMenu)) {
        return;
    }
    addTextureMenu();
    openSubMenu(label(13));
    addItems(kItemFirstSystemEntry, kItemLastSystemEntry, 14);
    closeSubMenu();
    addSubMenu(24, kItemRemoveAll, 25, kItemRemoveHovered, 26);
    addSubMenu(27, kItemSoundOn, 28, kItemSoundOff, 29);
    addSubMenu(30, kItemDockTop, 31, kItemDockBottom, 32);
    setPairMarks(settings.position, kItemDockTop, kItemDockBottom);
    addMenuItem(kItemHideDesktopIcons, label(42));
    addMenuItem(kItemSticky, label(33));
    setMenuItemState(kPopupMenu, kItemSticky, settings.sticky == 1);
    // The off item goes first because 0 means off, although the submenu lists on first.
    setPairMarks(settings.sound, kItemSoundOff, kItemSoundOn);
    addMenuItem(kItemTransparency, label(34));
    addSubMenu(35, kItemGerman, 36, kItemEnglish, 37);
    openSubMenu(label(38));
    addMenuItem(kItemAutostart, label(39));
    // toggleAutostart reads this mark, not the file, to decide between deleting and writing the
    // shortcut.
    setMenuItemState(kPopupMenu, kItemAutostart, autostartShortcutExists());
    closeSubMenu();
    addMenuSeparator();
    addInformationMenu();
    addMenuSeparator();
    addMenuItem(kItemDownloadPage, label(45));
    addMenuItem(kItemExit, label(41));
    for (int item = kItemFirstTexture; item <= kItemPlainTexture; ++item) {
        // The plain item comes last and stands for texture 0; the others run one ahead of their
        // texture, so item 5 marks texture 4.
        int texture = item == kItemPlainTexture ? 0 : item - 1;
        setMenuItemState(kPopupMenu, item, settings.texture == texture);
    }
}

void setLanguageMarks()
{
    // Any language other than Deutsch counts as English, so exactly one of the two gets the mark.
    bool german = settings.language == "Deutsch";
    setMenuItemState(kPopupMenu, kItemGerman, german);
    setMenuItemState(kPopupMenu, kItemEnglish, !german);
}

void showPopupMenu()
{
    POINT pointer;
    if (!GetCursorPos(&pointer)) {
        return;
    }
    // Windows closes a popup menu on a click elsewhere only if its owner window is in the
    // foreground.
    SetForegroundWindow(windowHandle(kBarWindow));
    // One pixel up and left puts the pointer inside the menu's corner: at 400,300 the menu is
    // asked for at 399,299.
    displayPopupMenu(kPopupMenu, kBarWindow, pointer.x - 1, pointer.y - 1);
}
