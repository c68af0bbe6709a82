// The launcher inside the process: the three ways out of Windows, the
// added-entry sound and its moment, the finer drop cases, slot numbers no
// button has, and handles over many drops and removals.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "actions/drop.h"
#include "actions/launch.h"
#include "actions/system_entries.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/platform.h"
#include "store/file_io.h"
#include "tests/inproc/bar_fixture.h"
#include "tests/inproc/exit_recorder.h"
#include "tests/inproc/object_counts.h"
#include "tests/inproc/sound_recorder.h"

namespace {

class Launcher : public BarFixture {
protected:
    void TearDown() override
    {
        fileStepHook = nullptr;
        BarFixture::TearDown();
    }

    void drop(const std::string& path, int slot)
    {
        appState.pendingDropPath = path;
        applyDrop(slot);
        appState.pendingDropPath.clear();
    }
};

HWND shellStandIn(const char* className, HWND parent)
{
    WNDCLASSA shellClass = {};
    shellClass.lpfnWndProc = DefWindowProcA;
    shellClass.hInstance = GetModuleHandleA(nullptr);
    shellClass.lpszClassName = className;
    RegisterClassA(&shellClass);
    return CreateWindowExA(parent ? 0 : WS_EX_TOOLWINDOW, className, "", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP,
                           0, 0, 10, 10, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The desktop icons come back first, even while the setting hides them,
// also where later systems keep them (the icon view in a WorkerW); then
// Windows is asked with 0, 2 or 1, no force flag and reason 0. In-process:
// a real log-off would end the test's whole Wine session.
TEST_F(Launcher, ExitEntriesShowTheDesktopIconsThenAskWindowsWithoutForce)
{
    HWND icons = CreateWindowExA(WS_EX_TOOLWINDOW, "Static", "Program Manager", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(icons, nullptr);
    HWND worker = shellStandIn("WorkerW", nullptr);
    HWND view = shellStandIn("SHELLDLL_DefView", worker);
    ASSERT_NE(view, nullptr);
    ShowWindow(worker, SW_SHOW);
    storeEntry(0, "Abmelden");
    storeEntry(1, "Neustart");
    storeEntry(2, "Beenden");
    applySetting("Desktop", 1);
    const unsigned expected[] = {0, 2, 1};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        ShowWindow(icons, SW_HIDE);
        ShowWindow(view, SW_HIDE);
        forgetExitRequests();
        launchSlot(kFirstSlotGadget + slot);
        std::vector<ExitRequest> requests = exitRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].flags, expected[slot]);
        EXPECT_EQ(requests[0].reason, 0u);
        EXPECT_TRUE(requests[0].desktopIconsShown);
        EXPECT_TRUE(requests[0].shutdownPrivilege);
    }
    EXPECT_EQ(readSetting("Desktop", -1), 1) << "the setting is left as it was";
    EXPECT_TRUE(menuItemState(kPopupMenu, kItemHideDesktopIcons));
    // Only slot buttons launch: not the arrow, not the slider, no number
    // beyond the bar, even when a hand-edited list gives the slot number
    // each would have (its gadget number less the first slot's, wrapped as
    // the arithmetic would wrap) an exit entry that would be recorded.
    const int gadgets[] = {kArrowGadget, kSliderGadget, kFirstSlotGadget - 100, kFirstSlotGadget + appState.slotCount,
                           0x7FFFFFFF, static_cast<int>(0x80000000u)};
    for (int gadget : gadgets) {
        appendEntry(static_cast<int>(static_cast<unsigned>(gadget) - static_cast<unsigned>(kFirstSlotGadget)), "Abmelden");
    }
    readEntries(entryTable);
    ASSERT_EQ(entryTable.count, 3 + 6) << "the hand-edited entries were not read";
    forgetExitRequests();
    for (int gadget : gadgets) {
        launchSlot(gadget);
    }
    EXPECT_TRUE(exitRequests().empty()) << exitRequests().size() << " exit requests";
    DestroyWindow(icons);
    DestroyWindow(worker);
}

// Hand-edited slot lines: a negative number would be the arrow (-89) or the
// slider (-92), a huge one would overflow when the gadget is worked out.
TEST_F(Launcher, SlotNumbersWithoutAButtonLaunchAndShowNothing)
{
    storeEntry(0, "Papierkorb");
    appendEntry(-89, "Abmelden");
    appendEntry(-92, "Neustart");
    appendEntry(appState.slotCount, "Beenden");
    std::ofstream(profile + "plain.txt") << "";
    readEntries(entryTable);
    // A slot line beyond every number: it reads as the largest one.
    entryTable.slotText[entryTable.count] = "99999999999999999999";
    entryTable.target[entryTable.count] = "Beenden";
    ++entryTable.count;
    reloadBar();
    EXPECT_EQ(arrowBitmap(), imageBitmap(kImageArrowParked)) << "the arrow keeps its own picture";
    forgetExitRequests();
    for (int gadget = 0; gadget < kFirstSlotGadget + appState.slotCount + 5; ++gadget) {
        launchSlot(gadget);
    }
    launchSlot(0x7FFFFFFF);
    EXPECT_TRUE(exitRequests().empty());
    EXPECT_NE(slotPixels(0), plainBackground());
}

// Set by the file-step hook: whether the added-entry sound had begun when
// the entry list file was first written.
std::atomic<int> soundsWhenWritten{-1};

void noteSoundAtFirstWrite()
{
    if (soundsWhenWritten >= 0) {
        return;
    }
    // The sound runs on its own thread: started before this write, it
    // begins within moments; started after, never while we wait here.
    pumpUntil([] { return addedSoundsPlayed() != 0; }, 1000);
    soundsWhenWritten = addedSoundsPlayed();
}

TEST_F(Launcher, AddedSoundStartsBeforeTheEntryIsWritten)
{
    applySetting("sound", 1);
    isSlotTaken(0);  // creates the empty list: the next write is an entry
    const struct {
        const char* name;
        bool systemEntry;
        std::string what;
        int sounds;
    } cases[] = {
        {"dropped program", false, ownExecutable(), 1},
        {"dropped folder", false, profile, 1},
        {"My Computer", true, "Arbeitsplatz", 1},
        {"Recycle Bin", true, "Papierkorb", 0},
        {"Printers", true, "Drucker", 0},
    };
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetPlayedSounds();
        soundsWhenWritten = -1;
        fileStepHook = noteSoundAtFirstWrite;
        if (c.systemEntry) {
            appState.hoveredSlot = slot;
            placeSystemEntry(c.what);
        } else {
            drop(c.what, slot);
        }
        fileStepHook = nullptr;
        EXPECT_EQ(soundsWhenWritten, c.sounds);
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(addedSoundsPlayed(), c.sounds);
        ++slot;
    }
    EXPECT_EQ(entryTable.count, 5);

    applySetting("sound", 0);
    forgetPlayedSounds();
    drop(ownExecutable(), slot);
    appState.hoveredSlot = slot + 1;
    placeSystemEntry("Arbeitsplatz");
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(addedSoundsPlayed(), 0);
    EXPECT_EQ(entryTable.count, 7);
}

// A drop on a slot that holds an entry is refused without a sound: the
// list, its file and the slot's face stay as they were. (In process: the
// sound is seen by the recorder of the program's sound calls, which Wine
// cannot show from outside.) A drop on a free slot afterwards plays its
// sound, so the recorder hears drops at all and its sound comes last.
TEST_F(Launcher, ADropOnATakenSlotPlaysNoSoundAndChangesNothing)
{
    applySetting("sound", 1);
    storeEntry(3, "Papierkorb");
    std::string before;
    ASSERT_TRUE(readWholeFile(profile + "icons.orni", before));
    const Pixels face = slotPixels(3);
    const std::string tip = slotToolTip(3);
    forgetPlayedSounds();
    drop(ownExecutable(), 3);
    EXPECT_EQ(entryTable.count, 1);
    std::string after;
    ASSERT_TRUE(readWholeFile(profile + "icons.orni", after));
    EXPECT_EQ(after, before) << "the entry list file changed";
    EXPECT_EQ(slotToolTip(3), tip);
    EXPECT_EQ(slotPixels(3), face) << "the slot's face changed";
    drop(profile, 4);
    ASSERT_TRUE(pumpUntil([] { return addedSoundsPlayed() >= 1; }, 5000)) << "no sound for the free slot";
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(addedSoundsPlayed(), 1) << "the refused drop played the sound too";
}

std::string shortcutTo(const std::string& file, const std::string& target, bool shellFolder)
{
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                     reinterpret_cast<void**>(&link));
    if (shellFolder) {
        LPITEMIDLIST drives = nullptr;
        SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives);  // My Computer: no file-system path
        link->SetIDList(drives);
        CoTaskMemFree(drives);
    } else {
        link->SetPath(target.c_str());
    }
    IPersistFile* persist = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    persist->Save(wide, TRUE);
    persist->Release();
    link->Release();
    CoUninitialize();
    return file;
}

// A path that fits two kinds is stored once, by the first step that fits.
TEST_F(Launcher, DropStepsRunInOrderAndAskForAFreeSlotEachTime)
{
    const std::string exeFolder = profile + "Werkzeug.exe";
    const std::string lnkFolder = profile + "Verweis.lnk";
    CreateDirectoryA(exeFolder.c_str(), nullptr);
    CreateDirectoryA(lnkFolder.c_str(), nullptr);
    std::ofstream(exeFolder + "\\inhalt.txt") << "x";
    const std::string shellShortcut = shortcutTo(profile + "Arbeitsplatz.lnk", "", true);
    const std::string accented = "C:\\Programme\\Sch\xE4" "ch f\xFC" "r \xC4rzte.exe";
    const struct {
        const char* name;
        std::string path;
        std::string stored;  // "-" for nothing
    } cases[] = {
        {"folder named like a program: the program step", exeFolder, exeFolder},
        {"folder named like a shortcut: the folder step", lnkFolder, lnkFolder},
        {"shortcut to a shell folder: the shortcut itself", shellShortcut, shellShortcut},
        {"accented program path, unchanged", accented, accented},
        {"too short for an extension", "a.e", "-"},
        {"shortcut in mixed case: its program", shortcutTo(profile + "Datei.Lnk", ownExecutable(), false),
         ownExecutable()},
    };
    std::vector<std::string> expected;
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drop(c.path, slot);
        if (c.stored != "-") {
            expected.push_back(std::to_string(slot));
            expected.push_back(c.stored);
        }
        EXPECT_EQ(storedEntryLines(), expected);
        ++slot;
    }
    EXPECT_EQ(slotToolTip(3), accented);
    // The shortcut to a shell folder goes to the shell and does no harm.
    launchSlot(kFirstSlotGadget + 2);
    EXPECT_NE(windowHandle(kBarWindow), nullptr);
}

TEST_F(Launcher, ReadShortcutGivesEveryField)
{
    const std::string file = profile + "Alles.lnk";
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&link))));
    link->SetPath(ownExecutable().c_str());
    link->SetArguments("--eins zwei");
    link->SetWorkingDirectory("C:\\windows");
    link->SetDescription("Beschreibung");
    link->SetHotkey(MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT));
    link->SetIconLocation("shell32.dll", 12);
    IPersistFile* persist = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    ASSERT_TRUE(SUCCEEDED(persist->Save(wide, TRUE)));
    persist->Release();
    link->Release();
    CoUninitialize();

    ShortcutInfo info;
    ASSERT_TRUE(readShortcut(file, info));
    EXPECT_EQ(info.targetPath, ownExecutable());
    EXPECT_EQ(info.arguments, "--eins zwei");
    EXPECT_EQ(info.workingDirectory, "C:\\windows");
    EXPECT_EQ(info.description, "Beschreibung");
    EXPECT_EQ(info.hotkeyKey, 'K');
    EXPECT_EQ(info.hotkeyModifiers, HOTKEYF_CONTROL | HOTKEYF_ALT);
    // The show command is not checked: Wine's shell link writes it but
    // always reads back 1.
    EXPECT_EQ(info.iconPath, "shell32.dll");
    EXPECT_EQ(info.iconIndex, 12);
    EXPECT_FALSE(readShortcut(profile + "fehlt.lnk", info));
}

// Every drop puts an icon on the button before the faces are drawn; it and
// the faces are given back, so many rounds leave the counts where they were.
TEST_F(Launcher, DropsAndRemovalsGiveTheirHandlesBack)
{
    auto round = [this] {
        drop(ownExecutable(), 3);
        appState.hoveredSlot = 3;
        removeHoveredEntry();
        reloadBar();
    };
    for (int n = 0; n < 5; ++n) round();
    ObjectCounts before = countObjects();
    for (int n = 0; n < 30; ++n) round();
    ObjectCounts after = countObjects();
    int gdiBefore = before.gdiObjects, iconsBefore = before.icons;
    int gdiAfter = after.gdiObjects, iconsAfter = after.icons;
    std::printf("30 drop-and-remove rounds: GDI objects %d -> %d, icons %d -> %d\n", gdiBefore, gdiAfter,
                iconsBefore, iconsAfter);
    EXPECT_LE(gdiAfter, gdiBefore + 5);
    EXPECT_LE(iconsAfter, iconsBefore + 5);
    EXPECT_GT(iconsBefore, 0) << "the probe finds icons at all";
    EXPECT_TRUE(storedEntryLines().empty());
}

}  // namespace
