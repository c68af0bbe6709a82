// A reload draws the same faces from the icons it kept, extracts again only
// for a file that changed (its last-write time), and releases the icons no
// entry shows any more.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "store/entry_list.h"
#include "core/event_loop.h"
#include "records/app_state.h"
#include "tests/inproc/bar_fixture.h"
#include "tests/inproc/object_counts.h"

namespace {

class KeptIcons : public BarFixture {
protected:
    // Puts the artwork's icon file there, with that last-write time.
    static void placeIcon(const std::string& path, const char* asset, int day)
    {
        std::string source = std::string(ORNILO_SOURCE_DIR) + "/assets/" + asset;
        for (char& c : source) c = c == '/' ? '\\' : c;
        ASSERT_TRUE(CopyFileA(("Z:" + source).c_str(), path.c_str(), FALSE)) << source;
        setWriteTime(path, day);
    }

    static void setWriteTime(const std::string& path, int day)
    {
        SYSTEMTIME when = {};
        when.wYear = 2020;
        when.wMonth = 1;
        when.wDay = static_cast<WORD>(day);
        FILETIME time;
        SystemTimeToFileTime(&when, &time);
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        CloseHandle(file);
    }

    static Pixels faceOf(const std::string& path)
    {
        HICON icon = ExtractIconA(GetModuleHandleA(nullptr), path.c_str(), 0);
        Pixels face = expectedFace(plainBackground(), icon, 4, 4);
        DestroyIcon(icon);
        return face;
    }
};

TEST_F(KeptIcons, ChangedFileGetsItsNewFaceWhileTheSameStampKeepsTheKeptOne)
{
    const std::string path = profile + "face.ico";
    placeIcon(path, "documents.ico", 1);
    const Pixels documents = faceOf(path);
    storeEntry(2, path);
    reloadBar();
    EXPECT_EQ(slotPixels(2), documents);

    // Other bytes under the same last-write time: the kept icon is drawn,
    // the file is not read again.
    placeIcon(path, "restart.ico", 1);
    const Pixels restart = faceOf(path);
    ASSERT_NE(restart, documents);
    reloadBar();
    EXPECT_EQ(slotPixels(2), documents);

    // A new last-write time: the new icon.
    setWriteTime(path, 2);
    reloadBar();
    EXPECT_EQ(slotPixels(2), restart);
    EXPECT_EQ(slotToolTip(2), path);
}

TEST_F(KeptIcons, ReloadsDrawTheSameFacesWithFlatCountsAndReleaseIconsNoLongerShown)
{
    const char* const targets[] = {"Arbeitsplatz", "Papierkorb", "Drucker", "Systemsteuerung",
                                   "Netzwerkumgebung", "C:\\windows"};
    for (int slot = 0; slot < 6; ++slot) {
        storeEntry(slot, targets[slot]);
    }
    reloadBar();
    pumpUntil([] { return true; });
    Pixels faces[6];
    for (int slot = 0; slot < 6; ++slot) {
        faces[slot] = slotPixels(slot);
    }
    countObjects();  // the first probe makes Wine set up tables of its own
    const ObjectCounts shown = countObjects();
    for (int n = 0; n < 5; ++n) {
        reloadBar();
        pumpUntil([] { return true; });
    }
    const ObjectCounts again = countObjects();
    EXPECT_EQ(again.icons, shown.icons) << shown.describe() << " -> " << again.describe();
    EXPECT_EQ(again.gdiObjects, shown.gdiObjects) << shown.describe() << " -> " << again.describe();
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(slotPixels(slot), faces[slot]) << targets[slot];
    }

    removeEntries(1);
    removeEntries(2);
    removeEntries(3);
    removeEntries(4);
    removeEntries(5);
    readEntries(entryTable);
    reloadBar();
    pumpUntil([] { return true; });
    const ObjectCounts fewer = countObjects();
    EXPECT_LE(fewer.icons, shown.icons - 5) << shown.describe() << " -> " << fewer.describe();
    EXPECT_EQ(slotPixels(0), faces[0]);
}

}  // namespace
