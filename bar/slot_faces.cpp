// The pictures on the slots: the texture, and for every entry a face with
// the icon of its kind on top, plus its tool tip.
#include "bar/slot_faces.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "assets/resource_ids.h"
#include "bar/bar_window.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

void loadImages()
{
    for (int t = 0; t < 9; ++t) {
        loadResourceImage(kImageFirstTexture + t, IDR_TEXTURE_FIRST + t);
    }
    loadResourceImage(kImageFallback, IDR_ICON_FALLBACK);
    loadResourceImage(kImageDocuments, IDR_ICON_DOCUMENTS);
    loadResourceImage(kImageRestart, IDR_ICON_RESTART);
    loadResourceImage(kImageShutdown, IDR_ICON_SHUTDOWN);
    loadResourceImage(kImageLogoff, IDR_ICON_LOGOFF);
    if (createImage(kImagePlainSlot, kSlotSize, kSlotSize) && startDrawing(kImagePlainSlot)) {
        drawBox(0, 0, kSlotSize, kSlotSize, kPlainSlotColor);
        stopDrawing();
    }
    loadResourceImage(kImageArrowParked, IDR_ARROW_PARKED);
    loadResourceImage(kImageArrowShown, IDR_ARROW_SHOWN);
}

// What a face shows: a kept icon (see keptIcon), or one of the program's
// own images.
struct FaceIcon {
    HICON icon = nullptr;
    int image = -1;
    int x = 4;
    int y = 4;
};

// A face has room for an icon of 32 x 32 at (4,4). The system's icon size
// follows the display scale (40 or 48 pixels at 125 or 150 %, and 48 with
// XP's large icons), so the icon is asked for at 32 x 32 whatever it is.
const int kFaceIconSize = 32;

typedef UINT(WINAPI* ExtractSizedIcons)(LPCSTR, int, int, int, HICON*, UINT*, UINT, UINT);

static ExtractSizedIcons sizedIconExtractor()
{
    static ExtractSizedIcons extract = reinterpret_cast<ExtractSizedIcons>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PrivateExtractIconsA")));
    return extract;
}

// A file kept online only is never read for its icon: the whole file would
// be fetched first (offline, until that fails) while the bar waits.
HICON extractIcon(const std::string& file, int index)
{
    if (isOnlineOnly(file)) {
        return nullptr;
    }
    NativeFiles native;
    std::string name = beginNativeFiles(file, native);
    HICON icon = nullptr;
    ExtractSizedIcons extract = sizedIconExtractor();
    if (extract) {
        UINT id = 0;
        UINT found = extract(name.c_str(), index, kFaceIconSize, kFaceIconSize, &icon, &id, 1, 0);
        // 0xFFFFFFFF: no such file; 0: no icon at that index.
        if (found != 1) {
            icon = nullptr;
        }
    } else {
        icon = ExtractIconA(GetModuleHandleA(nullptr), name.c_str(), static_cast<UINT>(index));
    }
    endNativeFiles(native);
    // 1 means "not a file with icons"; treat it like none.
    return reinterpret_cast<UINT_PTR>(icon) > 1 ? icon : nullptr;
}

// Extracted icons stay between reloads while their file is unchanged (same
// path, same last-write time): a reload draws the same faces without reading
// the same files again. Those a drawing of all faces did not ask for are
// released after it, so the handles do not grow.
struct KeptIcon {
    std::string file;
    int index;
    unsigned long long written;
    HICON icon;  // null: the file has no such icon
    bool used;
};
static std::vector<KeptIcon> keptIcons;

// How long one drive or share that does not answer (a drive without its
// medium, a share gone from the network) may hold up a drawing of faces.
const DWORD kUnreachableWaitMs = 300;

// Within one drawing of all faces each file is looked at once: the shell
// library serves every system entry and every folder, and a program may
// stand on several slots. Under Wine a file that is not there costs a
// search of its whole folder for another spelling of its name.
struct LookedAt {
    std::string file;
    FileAnswer answer;
    unsigned long long written;
};
static std::vector<LookedAt> lookedAt;
static bool drawingAllFaces = false;

static FileAnswer writeTimeOf(const std::string& file, unsigned long long& written)
{
    for (const LookedAt& seen : lookedAt) {
        if (seen.file == file) {
            written = seen.written;
            return seen.answer;
        }
    }
    FileAnswer answer = fileWriteTime(file, kUnreachableWaitMs, written);
    if (drawingAllFaces) {
        lookedAt.push_back(LookedAt{file, answer, written});
    }
    return answer;
}

static HICON keptIcon(const std::string& file, int index)
{
    unsigned long long written = 0;
    FileAnswer answer = writeTimeOf(file, written);
    // Its program shows the picture of a program without an icon; looked at
    // again at every drawing, so it gets its own icon once it is on the disk.
    if (answer == FileUnreachable || answer == FileOnlineOnly) {
        return nullptr;
    }
    for (KeptIcon& kept : keptIcons) {
        if (kept.index == index && kept.written == written && kept.file == file) {
            kept.used = true;
            return kept.icon;
        }
    }
    keptIcons.push_back(KeptIcon{file, index, written, extractIcon(file, index), true});
    return keptIcons.back().icon;
}

static void releaseUnusedIcons()
{
    size_t kept = 0;
    for (KeptIcon& icon : keptIcons) {
        if (!icon.used) {
            if (icon.icon) {
                DestroyIcon(icon.icon);
            }
            continue;
        }
        icon.used = false;
        keptIcons[kept++] = icon;
    }
    keptIcons.resize(kept);
}

static FaceIcon shellIcon(int index)
{
    FaceIcon face;
    face.icon = keptIcon(systemLibraryPath("shell32.dll"), index);
    return face;
}

static FaceIcon ownImage(int image)
{
    FaceIcon face;
    face.image = image;
    return face;
}

// "WINWORD.EXE" is a program as much as "winword.exe".
static bool isProgramOrIconFile(const std::string& target)
{
    return hasExtension(target, ".exe") || hasExtension(target, ".ico");
}

// Later systems have no fixed shell icon for Internet Explorer: its own
// program icon fits best, the shell's globe when it is not installed.
static FaceIcon internetExplorerIcon(int version)
{
    if (version == 60) return shellIcon(220);
    if (version == 50) return shellIcon(106);
    char programFiles[MAX_PATH] = "";
    FaceIcon face;
    if (SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE)) {
        face.icon = keptIcon(std::string(programFiles) + "\\Internet Explorer\\iexplore.exe", 0);
    }
    return face.icon ? face : shellIcon(14);
}

static FaceIcon faceIconFor(const std::string& target)
{
    if (isProgramOrIconFile(target)) {
        FaceIcon face;
        face.icon = keptIcon(target, 0);
        if (!face.icon) {
            face.image = kImageFallback;
            face.x = face.y = 5;
        }
        return face;
    }
    int version = osVersion();
    if (target == "Arbeitsplatz") return shellIcon(15);
    // Later systems get the program's own documents folder picture.
    if (target == "Eigene Dateien") return version == 60 ? shellIcon(126) : ownImage(kImageDocuments);
    if (target == "Internet Explorer") return internetExplorerIcon(version);
    if (target == "Netzwerkumgebung") return shellIcon(17);
    if (target == "Systemsteuerung") return shellIcon(21);
    if (target == "Papierkorb") return shellIcon(31);
    if (target == "Abmelden") return ownImage(kImageLogoff);
    if (target == "Drucker") return shellIcon(16);
    if (target == "Neustart") return ownImage(kImageRestart);
    if (target == "Beenden") return ownImage(kImageShutdown);
    return shellIcon(4);
}

struct SystemEntryTip {
    const char* name;
    int label;
};

static const SystemEntryTip kSystemEntryTips[] = {
    {"Arbeitsplatz", 14}, {"Eigene Dateien", 15}, {"Netzwerkumgebung", 17}, {"Systemsteuerung", 18},
    {"Drucker", 19},      {"Papierkorb", 20},     {"Abmelden", 21},         {"Neustart", 22},
    {"Beenden", 23},
};

static std::string toolTipFor(const std::string& target)
{
    if (isProgramOrIconFile(target)) {
        return target;
    }
    for (const SystemEntryTip& tip : kSystemEntryTips) {
        if (target == tip.name) {
            return labelTable.text[tip.label];
        }
    }
    return target;  // "Internet Explorer", folders and other paths
}

static void drawFaceBackground(int texture)
{
    int image = textureImage(texture);
    if (image == kImagePlainSlot || image < 0) {
        drawBox(0, 0, kSlotSize, kSlotSize, kPlainSlotColor);
    } else {
        drawImage(image, 0, 0);
    }
}

// The slot each drawn face belongs to and its tool tip, by face image.
static std::vector<int> faceSlots;
static std::vector<std::string> faceTips;

static void drawFaceImage(int index, const std::string& target, int texture)
{
    FaceIcon face = faceIconFor(target);
    int image = kImageFirstFace + index;
    if (createImage(image, kSlotSize, kSlotSize) && startDrawing(image)) {
        drawFaceBackground(texture);
        if (face.icon) {
            drawIcon(face.icon, face.x, face.y);
        } else if (face.image >= 0) {
            drawImage(face.image, face.x, face.y);
        }
        stopDrawing();
    }
}

void drawFaceImages(const EntryTable& table, int texture)
{
    faceSlots.assign(table.count, -1);
    faceTips.assign(table.count, std::string());
    drawingAllFaces = true;
    for (int i = 0; i < table.count; ++i) {
        drawFaceImage(i, table.target[i], texture);
        faceSlots[i] = slotNumber(table.slotText[i]);
        faceTips[i] = toolTipFor(table.target[i]);
    }
    drawingAllFaces = false;
    lookedAt.clear();
    releaseUnusedIcons();
}

// The face a slot shows: of the last entry that names the slot, as setting
// the faces in the entries' order leaves it; -1 for none.
static int faceOfSlot(int slot)
{
    for (int i = static_cast<int>(faceSlots.size()) - 1; i >= 0; --i) {
        if (faceSlots[i] == slot) {
            return i;
        }
    }
    return -1;
}

int slotButtonImage(int slot, int texture)
{
    int face = faceOfSlot(slot);
    return face >= 0 ? kImageFirstFace + face : slotImage(texture);
}

std::string slotButtonName(int slot)
{
    int face = faceOfSlot(slot);
    return face >= 0 ? faceTips[face] : std::string();
}

void setSlotToolTips()
{
    for (int k = 0; k < appState.slotCount; ++k) {
        int face = faceOfSlot(k);
        if (face >= 0) {
            setGadgetToolTip(kFirstSlotGadget + k, faceTips[face]);
        }
    }
}

void showEntryIcon(int gadget, const std::string& target)
{
    FaceIcon face = faceIconFor(target);
    if (face.icon) {
        setGadgetIcon(gadget, CopyIcon(face.icon));  // the button releases its copy when replaced
    } else if (face.image >= 0) {
        setGadgetImage(gadget, face.image);
    }
}

// On the buttons there are: each entry's face and tool tip in turn.
void drawSlotFaces(const EntryTable& table, int texture)
{
    drawFaceImages(table, texture);
    for (int i = 0; i < table.count; ++i) {
        // A slot without a button of this bar keeps its face unshown.
        int gadget = slotGadget(faceSlots[i]);
        if (gadget >= 0) {
            setGadgetImage(gadget, kImageFirstFace + i);
            setGadgetToolTip(gadget, faceTips[i]);
        }
    }
}

// A write that was dropped (a read-only or held list) must not leave an
// entry that looks stored but starts nothing.
void emptySlotUnlessStored(int slot)
{
    for (int i = 0; i < entryTable.count; ++i) {
        if (slotNumber(entryTable.slotText[i]) == slot) {
            return;
        }
    }
    int gadget = slotGadget(slot);
    if (gadget >= 0) {
        setGadgetImage(gadget, slotImage(settings.texture));
        removeGadgetToolTip(gadget);
    }
}

void rebuildSlotFaces()
{
    static EntryTable fromFile;
    int texture = readSetting("textur", 0);
    readEntries(fromFile);
    drawSlotFaces(fromFile, texture);
}
