// What each slot shows: texture, the icon of its entry's kind, its tool tip.
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>

#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "tests/inproc/bar_fixture.h"

namespace {

// A 24-bit bottom-up BMP of the assets folder as 0xRRGGBB, top row first.
Pixels assetBitmap(const char* name)
{
    std::string path = std::string(ORNILO_SOURCE_DIR) + "/assets/" + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (file) {
        int c;
        while ((c = std::fgetc(file)) != EOF) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(file);
    }
    if (bytes.size() < 54) {
        return Pixels();
    }
    unsigned offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16;
    int width = bytes[18] | bytes[19] << 8;
    int height = bytes[22] | bytes[23] << 8;
    int stride = (width * 3 + 3) & ~3;
    Pixels pixels;
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &bytes[offset + row * stride + x * 3];
            pixels.push_back(p[2] << 16 | p[1] << 8 | p[0]);
        }
    }
    return pixels;
}

// The picture that a texture lays under the slots: its artwork, or the
// plain colour for texture 0.
Pixels texturePicture(int texture)
{
    return texture == 0 ? plainBackground() : assetBitmap(("texture" + std::to_string(texture) + ".bmp").c_str());
}

class Faces : public BarFixture {
protected:
    // Applies a texture and checks that it lies under the empty slot 0 and
    // under the face of slot 4 ("Beenden", stored by the caller); returns
    // its picture.
    Pixels expectTexture(int texture)
    {
        SCOPED_TRACE(testing::Message() << "texture " << texture);
        applySetting("textur", texture);
        Pixels picture = texturePicture(texture);
        if (picture.size() != 1600u) {
            ADD_FAILURE() << "the picture has " << picture.size() << " pixels, not 40 x 40";
            return picture;
        }
        EXPECT_EQ(slotPixels(0), picture);
        EXPECT_EQ(slotPixels(4), expectedFace(picture, ownIcon(kImageShutdown), 4, 4));
        return picture;
    }
};

TEST_F(Faces, ProgramShowsItsFirstIconAtFourFourAndItsPath)
{
    std::string program = ownExecutable();
    storeEntry(2, program);
    reloadBar();
    HICON icon = ExtractIconA(GetModuleHandleA(nullptr), program.c_str(), 0);
    ASSERT_NE(icon, nullptr);
    Pixels face = slotPixels(2);
    EXPECT_EQ(face, expectedFace(plainBackground(), icon, 4, 4));
    EXPECT_NE(face, expectedFace(plainBackground(), icon, 5, 5));
    EXPECT_EQ(slotToolTip(2), program);
    DestroyIcon(icon);
}

TEST_F(Faces, ProgramWithoutIconShowsTheFallbackAtFiveFive)
{
    const std::string missing = "C:\\nowhere\\gone.exe";
    storeEntry(0, missing);
    reloadBar();
    EXPECT_EQ(slotPixels(0), expectedFace(plainBackground(), ownIcon(kImageFallback), 5, 5));
    EXPECT_EQ(slotToolTip(0), missing);
}

// Names are compared as Windows compares them, letter case aside: a
// program or icon file in capitals or mixed case shows its own icon (the
// faces are read here, in-process, pixel for pixel against the icon drawn
// the same way; the end-to-end drop tests compare them on the screen).
TEST_F(Faces, ExtensionTestIgnoresLetterCaseAndFoldersGetTheFolderIcon)
{
    const struct {
        std::string name;
        std::string source;
    } files[] = {
        {"Copy.EXE", ownExecutable()},
        {"Zweite.Exe", ownExecutable()},
        {"Bild.ICO", std::string(ORNILO_SOURCE_DIR) + "/assets/app.ico"},
        {"Zweites.iCo", std::string(ORNILO_SOURCE_DIR) + "/assets/app.ico"},
    };
    int slot = 0;
    for (const auto& f : files) {
        ASSERT_TRUE(CopyFileA(f.source.c_str(), (profile + f.name).c_str(), FALSE)) << f.name;
        storeEntry(slot++, profile + f.name);
    }
    storeEntry(slot, "C:\\windows");
    reloadBar();
    slot = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        HICON icon = ExtractIconA(GetModuleHandleA(nullptr), (profile + f.name).c_str(), 0);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(slotPixels(slot), expectedFace(plainBackground(), icon, 4, 4));
        EXPECT_EQ(slotToolTip(slot), profile + f.name);
        DestroyIcon(icon);
        DeleteFileA((profile + f.name).c_str());
        ++slot;
    }
    HICON folder = shellIcon(4);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(slotPixels(slot), expectedFace(plainBackground(), folder, 4, 4));
    EXPECT_EQ(slotToolTip(slot), "C:\\windows");
    DestroyIcon(folder);
}

struct SystemFace {
    const char* name;
    int shellIndex;  // -1: one of the program's own images
    int ownImage;
    int label;       // 0: the stored name itself
};

const SystemFace kSystemFaces[] = {
    {"Arbeitsplatz", 15, -1, 14},   {"Netzwerkumgebung", 17, -1, 17}, {"Systemsteuerung", 21, -1, 18},
    {"Drucker", 16, -1, 19},        {"Papierkorb", 31, -1, 20},       {"Abmelden", -1, kImageLogoff, 21},
    {"Neustart", -1, kImageRestart, 22}, {"Beenden", -1, kImageShutdown, 23},
};

TEST_F(Faces, SystemEntriesShowTheirIconAndLabelInBothLanguages)
{
    int slot = 0;
    for (const SystemFace& entry : kSystemFaces) {
        storeEntry(slot++, entry.name);
    }
    for (const char* language : {"Deutsch", "Englisch"}) {
        applySetting("Sprache", std::string(language));
        slot = 0;
        for (const SystemFace& entry : kSystemFaces) {
            SCOPED_TRACE(testing::Message() << entry.name << " in " << language);
            HICON icon = entry.shellIndex >= 0 ? shellIcon(entry.shellIndex) : ownIcon(entry.ownImage);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(slotPixels(slot), expectedFace(plainBackground(), icon, 4, 4));
            EXPECT_EQ(slotToolTip(slot), labelTable.text[entry.label]);
            EXPECT_NE(labelTable.text[entry.label], "Error");
            if (entry.shellIndex >= 0) {
                DestroyIcon(icon);
            }
            ++slot;
        }
    }
    EXPECT_EQ(slotToolTip(0), "My Computer") << "the English label of Arbeitsplatz";
}

TEST_F(Faces, InternetExplorerAndDocumentsHaveAFaceOnEverySystem)
{
    storeEntry(5, "Internet Explorer");
    storeEntry(6, "Eigene Dateien");
    // The tips as the user reads them, not as the label table holds them.
    const struct {
        const char* language;
        const char* documents;
    } cases[] = {{"Deutsch", "Eigene Dateien"}, {"Englisch", "My Documents"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        applySetting("Sprache", std::string(c.language));
        EXPECT_EQ(slotToolTip(5), "Internet Explorer");
        EXPECT_EQ(slotToolTip(6), c.documents);
        EXPECT_NE(slotPixels(5), plainBackground()) << "an icon is drawn for Internet Explorer";
        EXPECT_NE(slotPixels(6), plainBackground()) << "an icon is drawn for the documents";
    }
}

HICON internetExplorerProgramIcon()
{
    char programFiles[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE)) {
        return nullptr;
    }
    std::string exe = std::string(programFiles) + "\\Internet Explorer\\iexplore.exe";
    return ExtractIconA(GetModuleHandleA(nullptr), exe.c_str(), 0);
}

// The two faces that depend on the system, by version class: Windows 2000
// (50) and XP (60) take the shell's pictures, later systems the program's
// own documents picture and the icon of iexplore.exe.
TEST_F(Faces, DocumentsAndInternetExplorerFollowTheVersionClass)
{
    storeEntry(5, "Internet Explorer");
    storeEntry(6, "Eigene Dateien");
    const struct {
        int versionClass;
        int explorerShellIndex;   // -1: the icon of iexplore.exe
        int documentsShellIndex;  // -1: the program's own documents picture
    } cases[] = {{50, 106, -1}, {60, 220, 126}, {100, -1, -1}};
    std::vector<Pixels> explorerFaces;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version class " << c.versionClass);
        VersionClassForTest version(c.versionClass);
        reloadBar();
        HICON explorer = c.explorerShellIndex >= 0 ? shellIcon(c.explorerShellIndex) : internetExplorerProgramIcon();
        HICON documents = c.documentsShellIndex >= 0 ? shellIcon(c.documentsShellIndex) : ownIcon(kImageDocuments);
        EXPECT_EQ(slotPixels(5), systemFace(explorer));
        // Told apart on this system too, whichever icons its shell lacks.
        for (const Pixels& earlier : explorerFaces) {
            EXPECT_NE(slotPixels(5), earlier);
        }
        explorerFaces.push_back(slotPixels(5));
        EXPECT_EQ(slotPixels(6), systemFace(documents));
        EXPECT_EQ(slotToolTip(5), "Internet Explorer");
        EXPECT_EQ(slotToolTip(6), labelTable.text[15]);
        if (explorer) {
            DestroyIcon(explorer);
        }
        if (c.documentsShellIndex >= 0 && documents) {
            DestroyIcon(documents);
        }
    }
}

// Each texture shows its own picture from the program's artwork, on empty
// slots and under a face, and no two are alike.
TEST_F(Faces, EachTextureShowsItsOwnPicture)
{
    storeEntry(4, "Beenden");
    std::vector<Pixels> seen;
    for (int texture = 1; texture <= 9; ++texture) {
        Pixels picture = expectTexture(texture);
        for (const Pixels& earlier : seen) {
            EXPECT_NE(picture, earlier) << "texture " << texture;
        }
        seen.push_back(picture);
    }
}

// An ampersand is no mnemonic prefix in a tool tip: the path shows as it is.
TEST_F(Faces, ToolTipShowsAnAmpersandAsItIs)
{
    const std::string path = "C:\\Tom & Jerry\\&Zeichner.exe";
    storeEntry(1, path);
    reloadBar();
    EXPECT_EQ(slotToolTip(1), path);
    HWND tips = windowTable[kBarWindow].toolTips;
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(GetWindowLongA(tips, GWL_STYLE) & TTS_NOPREFIX) << "the tip would hide the ampersands";
}

// Each texture lies under the empty slots and under the faces, and texture
// 0 brings the plain colour back under both after any of them.
TEST_F(Faces, TexturesLieUnderEmptySlotsAndUnderFaces)
{
    storeEntry(4, "Beenden");
    for (int texture = 1; texture <= 9; ++texture) {
        expectTexture(texture);
        SCOPED_TRACE(testing::Message() << "after texture " << texture);
        expectTexture(0);
    }
}

TEST_F(Faces, TextureOutsideTheRangeShowsThePlainColour)
{
    applySetting("textur", 12);
    int expectedSlots = (screenWidth() - 40 - 23) / 43 + 1;
    EXPECT_EQ(appState.slotCount, expectedSlots);
    for (int k = 0; k < appState.slotCount; k += 7) {
        EXPECT_EQ(slotPixels(k), plainBackground()) << "slot " << k;
    }
}

TEST_F(Faces, LaterOfTwoEntriesOnOneSlotIsShown)
{
    storeEntry(4, "Papierkorb");
    storeEntry(4, "Drucker");
    reloadBar();
    HICON printers = shellIcon(16);
    EXPECT_EQ(slotPixels(4), expectedFace(plainBackground(), printers, 4, 4));
    EXPECT_EQ(slotToolTip(4), labelTable.text[19]);
    DestroyIcon(printers);
}

TEST_F(Faces, FaceImageFollowsTheEntryIndexNotTheSlot)
{
    storeEntry(9, "Neustart");
    storeEntry(2, "Beenden");
    storeEntry(7, "Abmelden");
    reloadBar();
    EXPECT_EQ(slotBitmap(9), imageBitmap(kImageFirstFace + 0));
    EXPECT_EQ(slotBitmap(2), imageBitmap(kImageFirstFace + 1));
    EXPECT_EQ(slotBitmap(7), imageBitmap(kImageFirstFace + 2));
}

TEST_F(Faces, RemovedEntryLeavesTheBareTexture)
{
    storeEntry(3, "Papierkorb");
    reloadBar();
    ASSERT_NE(slotPixels(3), plainBackground());
    removeEntries(3);
    readEntries(entryTable);
    reloadBar();
    EXPECT_EQ(slotPixels(3), plainBackground());
    EXPECT_EQ(slotToolTip(3), "<no tool tip>");
}

}  // namespace
