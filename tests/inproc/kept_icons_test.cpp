// A reload draws the same faces from the icons it kept, extracts again only
// for a file that changed (its last-write time), and releases the icons no
// entry shows any more.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "store/entry_list.h"
#include "bar/slot_faces.h"
#include "core/event_loop.h"
#include "records/app_state.h"
#include "records/objects.h"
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

// ---- files kept online only ------------------------------------------------
// Wine keeps none of these attributes with a file (it stores only "hidden"
// and "system"), so the answers of the system's attribute queries to this
// program's own code are changed here: the imports of this test program,
// which holds that code, are pointed at stand-ins.

std::string onlineOnlyFile;
DWORD onlineOnlyAttributes = 0;
decltype(&GetFileAttributesA) realGetFileAttributes = nullptr;
decltype(&GetFileAttributesExA) realGetFileAttributesEx = nullptr;
decltype(&GetFileAttributesExW) realGetFileAttributesExW = nullptr;

bool isOnlineOnlyFile(LPCSTR name)
{
    return name && lstrcmpiA(name, onlineOnlyFile.c_str()) == 0;
}

DWORD WINAPI attributesOfOnlineOnly(LPCSTR name)
{
    DWORD attributes = realGetFileAttributes(name);
    return attributes != INVALID_FILE_ATTRIBUTES && isOnlineOnlyFile(name) ? attributes | onlineOnlyAttributes
                                                                           : attributes;
}

BOOL WINAPI attributeDataOfOnlineOnly(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data)
{
    BOOL found = realGetFileAttributesEx(name, level, data);
    if (found && isOnlineOnlyFile(name)) {
        static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(data)->dwFileAttributes |= onlineOnlyAttributes;
    }
    return found;
}

// The faces' look asks by the wide name.
BOOL WINAPI attributeDataOfOnlineOnlyW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data)
{
    BOOL found = realGetFileAttributesExW(name, level, data);
    char narrow[MAX_PATH * 2] = {};
    if (found && name && WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr) &&
        isOnlineOnlyFile(narrow)) {
        static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(data)->dwFileAttributes |= onlineOnlyAttributes;
    }
    return found;
}

// Points this program's import of a kernel32 function at another one; the
// function it pointed at, or null when there is no such import.
void* redirectImport(const char* function, void* replacement)
{
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0) continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            void* old = reinterpret_cast<void*>(slots->u1.Function);
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return old;
        }
    }
    return nullptr;
}

// The program's code sees file with these attributes added while it lives.
class OnlineOnlyFile {
public:
    OnlineOnlyFile(const std::string& file, DWORD attributes)
    {
        onlineOnlyFile = file;
        onlineOnlyAttributes = attributes;
        realGetFileAttributes = reinterpret_cast<decltype(realGetFileAttributes)>(
            redirectImport("GetFileAttributesA", reinterpret_cast<void*>(attributesOfOnlineOnly)));
        realGetFileAttributesEx = reinterpret_cast<decltype(realGetFileAttributesEx)>(
            redirectImport("GetFileAttributesExA", reinterpret_cast<void*>(attributeDataOfOnlineOnly)));
        realGetFileAttributesExW = reinterpret_cast<decltype(realGetFileAttributesExW)>(
            redirectImport("GetFileAttributesExW", reinterpret_cast<void*>(attributeDataOfOnlineOnlyW)));
        EXPECT_NE(realGetFileAttributes, nullptr) << "no import of GetFileAttributesA to redirect";
        EXPECT_NE(realGetFileAttributesExW, nullptr) << "no import of GetFileAttributesExW to redirect";
        EXPECT_NE(realGetFileAttributesEx, nullptr) << "no import of GetFileAttributesExA to redirect";
    }
    ~OnlineOnlyFile()
    {
        if (realGetFileAttributes) redirectImport("GetFileAttributesA", reinterpret_cast<void*>(realGetFileAttributes));
        if (realGetFileAttributesEx)
            redirectImport("GetFileAttributesExA", reinterpret_cast<void*>(realGetFileAttributesEx));
        if (realGetFileAttributesExW)
            redirectImport("GetFileAttributesExW", reinterpret_cast<void*>(realGetFileAttributesExW));
    }
    OnlineOnlyFile(const OnlineOnlyFile&) = delete;
    OnlineOnlyFile& operator=(const OnlineOnlyFile&) = delete;
};

// A program whose data is not on the disk is not read for its icon, neither
// by a drop (which puts the icon on its slot at once) nor by the faces of a
// start or a reload: it shows the picture of a program without an icon.
// Once its data is on the disk, the next reload shows its own icon.
TEST_F(KeptIcons, OnlineOnlyFilesShowTheProgramPictureWithoutBeingRead)
{
    const std::string path = profile + "online.ico";
    placeIcon(path, "documents.ico", 1);
    const Pixels own = faceOf(path);
    const Pixels programPicture = expectedFace(plainBackground(), ownIcon(kImageFallback), 5, 5);
    ASSERT_NE(own, programPicture);
    storeEntry(2, path);
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS", 0x400000},
        {"FILE_ATTRIBUTE_RECALL_ON_OPEN", 0x40000},
        {"FILE_ATTRIBUTE_OFFLINE", 0x1000},
        {"none: its data is on the disk", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineOnlyFile online(path, c.attributes);
        HICON dropped = extractIcon(path, 0);
        EXPECT_EQ(dropped != nullptr, c.attributes == 0) << "the icon a drop puts on its slot";
        if (dropped) DestroyIcon(dropped);
        reloadBar();
        EXPECT_EQ(slotPixels(2), c.attributes ? programPicture : own);
    }
}

}  // namespace
