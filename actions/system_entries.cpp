// The ten system entries placed from the menu, and removing entries.
#include "actions/system_entries.h"

#include "bar/slide.h"
#include "bar/slot_faces.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

// In the order of the menu items 23 to 32; German whatever the labels.
static const char* const kSystemEntries[] = {
    "Arbeitsplatz",    "Eigene Dateien", "Internet Explorer", "Netzwerkumgebung", "Systemsteuerung",
    "Drucker",         "Papierkorb",     "Abmelden",          "Neustart",         "Beenden",
};

const char* systemEntryName(int item)
{
    if (item < kItemFirstSystemEntry || item > kItemLastSystemEntry) {
        return nullptr;
    }
    return kSystemEntries[item - kItemFirstSystemEntry];
}

void placeSystemEntry(const std::string& name)
{
    int slot = appState.hoveredSlot;
    if (isSlotTaken(slot)) {
        messageBox("Fehler", "Systemicons k\xF6nnen nur auf einem Leeren Feld angelegt werden", NoBoxIcon);
        return;
    }
    // Only My Computer announces itself.
    if (name == "Arbeitsplatz" && settings.sound == 1) {
        startThread(playAddedSound);
    }
    showEntryIcon(kFirstSlotGadget + slot, name);
    appendEntry(slot, name);
    readEntries(entryTable);
    rebuildSlotFaces();
    emptySlotUnlessStored(slot);
}

void removeHoveredEntry()
{
    removeEntries(appState.hoveredSlot);
    readEntries(entryTable);
}

void removeAllEntries()
{
    clearEntries(entryTable);
}
