// The one loop of the GUI thread, the menu dispatch and the rebuild of the bar.
#include "core/event_loop.h"

#include <windows.h>
#include <shellapi.h>

#include "actions/autostart.h"
#include "actions/desktop_icons.h"
#include "actions/drop.h"
#include "actions/launch.h"
#include "actions/popup_menu.h"
#include "actions/system_entries.h"
#include "bar/bar_window.h"
#include "bar/full_screen.h"
#include "bar/slide.h"
#include "bar/slot_faces.h"
#include "bar/transparency_dialog.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

void reloadBar()
{
    reloadSettings(settings);
    loadLabels(labelTable, settings.language, programDirectory() + "lang\\germ_eng.lang");
    applySticky(settings.sticky);
    holdGadgetPainting();
    // Faces first: each new button is made with its own picture at once.
    drawFaceImages(entryTable, settings.texture);
    if (buildSlots(settings.texture)) {
        setSlotToolTips();
    }
    releaseGadgetPainting();
    applyPositionChange();
    buildPopupMenu();
    applyDesktopIcons();
    setLanguageMarks();
}

// Only the first file of a drop counts; it waits for a slot under the pointer.
// A name outside the code page is kept in its short form, which opens the
// same file; the long name still says what kind of file it is. A name with
// no short form either would be stored with '?' for its letters, naming
// nothing: such a drop is refused, as on a taken slot.
void rememberDrop(WPARAM param)
{
    HDROP drop = reinterpret_cast<HDROP>(param);
    wchar_t path[MAX_PATH] = L"";
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0 && DragQueryFileW(drop, 0, path, MAX_PATH) > 0) {
        std::string plain;
        bool openable = openableAnsiPath(path, plain);
        appState.pendingDropPath = openable ? plain : std::string();
        std::string longName = ansiText(path);
        appState.pendingDropLongName = !openable || longName == plain ? std::string() : longName;
    }
    DragFinish(drop);
}

static bool pointerInside(const POINT& pointer, const RECT& rect)
{
    return pointer.x >= rect.left && pointer.x < rect.right && pointer.y >= rect.top && pointer.y < rect.bottom;
}

// Runs on every turn: the slot under the pointer is where commands act.
// The pointer is read once per scan: under Wine each read may ask the X
// server, which a turn with a rebuild waited on 44 times.
void scanSlots()
{
    POINT pointer;
    if (!GetCursorPos(&pointer)) {
        return;
    }
    for (int k = 0; k < appState.slotCount; ++k) {
        RECT rect;
        if (!gadgetScreenRect(kFirstSlotGadget + k, rect) || !pointerInside(pointer, rect)) {
            continue;
        }
        // A drop that landed between slots waits for the pointer to reach one.
        if (!appState.pendingDropPath.empty()) {
            applyDrop(k);
            appState.pendingDropPath.clear();
            appState.pendingDropLongName.clear();
        }
        appState.hoveredSlot = k;
    }
}

static void saveAndReload(const char* key, int value)
{
    saveSetting(key, value);
    reloadBar();
}

static void chooseTexture(int item, int texture)
{
    for (int other = kItemFirstTexture; other <= kItemPlainTexture; ++other) {
        setMenuItemState(kPopupMenu, other, other == item);
    }
    saveAndReload("textur", texture);
}

// Items that come in pairs: choosing one checks it and unchecks the other.
static void markPair(int checkedItem, int uncheckedItem)
{
    setMenuItemState(kPopupMenu, checkedItem, true);
    setMenuItemState(kPopupMenu, uncheckedItem, false);
}

static void chooseMarkedPair(int checkedItem, int uncheckedItem, const char* key, int value)
{
    markPair(checkedItem, uncheckedItem);
    saveAndReload(key, value);
}

// Always-on-top and desktop icons flip with their own mark.
static void toggleMarked(int item, const char* key)
{
    int value = menuItemState(kPopupMenu, item) ? 0 : 1;
    setMenuItemState(kPopupMenu, item, value == 1);
    saveAndReload(key, value);
}

static void chooseLanguage(int checkedItem, int uncheckedItem, const char* language)
{
    markPair(checkedItem, uncheckedItem);
    saveSetting("Sprache", language);
    reloadBar();
}

static void choosePosition(int checkedItem, int uncheckedItem, int position)
{
    markPair(checkedItem, uncheckedItem);
    saveSetting("position", position);
    appState.positionChanged = true;
    reloadBar();
}

void dispatchMenu(int item)
{
    if (item >= kItemFirstTexture && item <= kItemLastTexture) {
        chooseTexture(item, item - 1);
        return;
    }
    if (const char* systemEntry = systemEntryName(item)) {
        placeSystemEntry(systemEntry);
        return;
    }
    switch (item) {
    case kItemExit: exitProgram();
    case kItemTransparency: openTransparencyDialog(); break;
    case kItemPlainTexture: chooseTexture(item, 0); break;
    case kItemSoundOn: chooseMarkedPair(kItemSoundOn, kItemSoundOff, "sound", 1); break;
    case kItemSoundOff: chooseMarkedPair(kItemSoundOff, kItemSoundOn, "sound", 0); break;
    case kItemSticky: toggleMarked(kItemSticky, "sticky"); break;
    case kItemDockTop: choosePosition(kItemDockTop, kItemDockBottom, 0); break;
    case kItemDockBottom: choosePosition(kItemDockBottom, kItemDockTop, 1); break;
    case kItemGerman: chooseLanguage(kItemGerman, kItemEnglish, "Deutsch"); break;
    case kItemEnglish: chooseLanguage(kItemEnglish, kItemGerman, "Englisch"); break;
    case kItemHideDesktopIcons: toggleMarked(kItemHideDesktopIcons, "Desktop"); break;
    case kItemRemoveAll: removeAllEntries(); reloadBar(); break;
    case kItemRemoveHovered: removeHoveredEntry(); reloadBar(); break;
    case kItemHomePage:
    case kItemHelpPage:
    case kItemDownloadPage: openWebPage(item); break;
    case kItemAutostart: toggleAutostart(); break;
    default: break;  // information lines and unused numbers
    }
}

// The menu may open over the bar itself, so when its item is chosen the
// pointer can lie over another slot: a command acts on the slot that was
// under the pointer when the menu opened.
static void openMenuAtHoveredSlot()
{
    scanSlots();
    appState.menuSlot = appState.hoveredSlot;
    showPopupMenu();
}

// A command that came with no menu (posted by another program) acts on the
// slot under the pointer now. The menu posts its choice before it closes,
// and the wake-up posted after it ends the menu's hold on its slot too.
static void dispatchMenuAtItsSlot(int item)
{
    if (appState.menuSlot >= 0) {
        appState.hoveredSlot = appState.menuSlot;
        appState.menuSlot = -1;
    }
    dispatchMenu(item);
}

// A new resolution, a docked or undocked laptop, a taskbar moved: the bar
// is laid out again as at start, parked or shown as it was, with its entries.
static void onDisplayChanged()
{
    measureBarArea();
    placeBarAtRest();
    reloadBar();
}

void runEventLoop()
{
    for (;;) {
        Event event = waitEvent();
        // A timer turn is no user's doing: no slot scan for it.
        if (event.kind == kEventTimer && event.window == kBarWindow && event.param == static_cast<WPARAM>(kFullScreenTimer)) {
            checkFullScreen();
            continue;
        }
        if (event.kind == kEventFilesDropped) {
            rememberDrop(event.param);
        }
        if (event.kind == kEventRightButtonDown) {
            openMenuAtHoveredSlot();
        }
        if (event.kind == kEventGadget) {
            launchSlot(event.number);
        }
        if (event.kind == kEventGadget && event.number == kSliderGadget) {
            onTransparencyChanged();
        }
        scanSlots();
        if (event.kind == kEventMenu) {
            dispatchMenuAtItsSlot(event.number);
        }
        if (event.kind == WM_NULL) {
            appState.menuSlot = -1;
        }
        if (event.kind == kEventGadget && event.number == kArrowGadget) {
            onArrowClicked();
        }
        if (event.kind == kEventCloseWindow && event.window == kTransparencyWindow) {
            closeTransparencyDialog();
        }
        if (event.kind == kEventShellRestarted) {
            applyDesktopIcons();
        }
        if (event.kind == kEventDisplayChanged) {
            onDisplayChanged();
        }
        if (event.kind == kEventCloseWindow && event.window == kBarWindow) {
            exitProgram();
        }
    }
}
