// The launcher inside the process: the three ways out of Windows, the
// added-entry sound and its moment, the finer drop cases, slot numbers no
// button has, and handles over many drops and removals.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "actions/drop.h"
#include "actions/launch.h"
#include "actions/system_entries.h"
#include "bar/slide.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/platform.h"
#include "store/file_io.h"
#include "tests/inproc/bar_fixture.h"
#include "tests/inproc/exit_recorder.h"
#include "tests/inproc/object_counts.h"
#include "tests/inproc/sound_recorder.h"
#include "tests/wine/shortcut_file.h"

namespace {

class Launcher : public BarFixture {
protected:
    void TearDown() override
    {
        fileStepHook = nullptr;
        refuseShortNames(false);
        overrideWow64(-1);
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

// An HDROP as the shell gives it: one wide name.
HDROP wideDrop(const std::wstring& path)
{
    const size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::copy(path.begin(), path.end(), reinterpret_cast<wchar_t*>(files + 1));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Short names can be switched off per volume (Windows 10 and 11 make none
// on most volumes but the system one); Wine makes one up for every name,
// so the missing short name is made in-process. A name the ANSI code page
// cannot hold then has no form the program can open: its drop is refused
// as on a taken slot, with no sound and no entry, while a name the code
// page holds is stored as ever.
TEST_F(Launcher, ADropWithNoNameTheProgramCanOpenIsRefused)
{
    // "Пётр" and "Ελένη": no single ANSI code page holds both.
    const std::wstring foreign = L"\u041F\u0451\u0442\u0440 \u0395\u03BB\u03AD\u03BD\u03B7";
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(MultiByteToWideChar(CP_ACP, 0, profile.c_str(), -1, &folder[0], MAX_PATH) - 1);
    const std::wstring program = folder + foreign + L".exe";
    const std::wstring subfolder = folder + foreign;
    std::wstring own(MAX_PATH, L'\0');
    own.resize(GetModuleFileNameW(nullptr, &own[0], MAX_PATH));
    ASSERT_TRUE(CopyFileW(own.c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CreateDirectoryW(subfolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CopyFileW(own.c_str(), (subfolder + L"\\x.exe").c_str(), FALSE));
    const std::string plainProgram = profile + "Programm.exe";
    ASSERT_TRUE(CopyFileA(ownExecutable().c_str(), plainProgram.c_str(), FALSE));
    applySetting("sound", 1);
    onArrowClicked();  // slots on screen, under the pointer
    ASSERT_TRUE(pumpUntil([] { return barX() == 0; }));
    const struct {
        const char* name;
        std::wstring path;
        bool shortNames;
        bool stored;
    } cases[] = {
        {"program outside the code page, no short name", program, false, false},
        {"folder outside the code page, no short name", subfolder, false, false},
        {"program in the code page, no short name", folder + L"Programm.exe", false, true},
        {"program outside the code page, short name", program, true, true},
    };
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refuseShortNames(!c.shortNames);
        forgetPlayedSounds();
        rememberDrop(reinterpret_cast<WPARAM>(wideDrop(c.path)));
        SetCursorPos(23 + 43 * slot + 20, 20);
        scanSlots();
        refuseShortNames(false);
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(addedSoundsPlayed(), c.stored ? 1 : 0);
        const bool inList = entryTable.count > 0 && slotNumber(entryTable.slotText[entryTable.count - 1]) == slot;
        EXPECT_EQ(inList, c.stored);
        EXPECT_EQ(slotToolTip(slot) == "<no tool tip>", !c.stored) << slotToolTip(slot);
        if (inList) {
            const std::string target = entryTable.target[entryTable.count - 1];
            EXPECT_EQ(target.find('?'), std::string::npos) << target;
            EXPECT_NE(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << target << " opens nothing";
        }
        EXPECT_TRUE(appState.pendingDropPath.empty());
        ++slot;
    }
}

// A shortcut file to a program, or to the shell folder My Computer.
std::string shortcutTo(const std::string& file, const std::string& target, bool shellFolder)
{
    ShortcutFields fields;
    fields.target = wideText(target);
    fields.myComputer = shellFolder;
    writeShortcutFile(file, fields);
    return file;
}

// The lines the recorder wrote: its own path, tab, its command line, ...
std::vector<std::string> recordedLaunches(const std::string& log)
{
    std::vector<std::string> lines;
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// A 32-bit bar on 64-bit Windows sees SysWOW64 where Explorer's path says
// System32. The x86_64 test program never runs under WoW64, and Wine gives
// its 64-bit programs no "Sysnative" folder, so both are made here: the bar
// is told it runs under WoW64, and a real Sysnative folder holds what the
// 64-bit system folder holds (a program with a face, and the recorder). A
// machine that runs the i686 exe would show this under the WoW64 Wine.
TEST_F(Launcher, ProgramsOnlyInThe64BitSystemFolderShowAndStartUnderWow64)
{
    char system[MAX_PATH] = "";
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    const std::string systemFolder = system;
    const std::string native = systemFolder.substr(0, systemFolder.find_last_of('\\')) + "\\Sysnative";
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string recorder = self;
    recorder = recorder.substr(0, recorder.find_last_of('\\'));
    recorder = recorder.substr(0, recorder.find_last_of('\\')) + "\\wine\\ornilo_recorder.exe";
    ASSERT_NE(GetFileAttributesA(recorder.c_str()), INVALID_FILE_ATTRIBUTES) << "no recorder at " << recorder;
    ASSERT_TRUE(CreateDirectoryA(native.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string pictured = "OrniloBild64.exe", started = "OrniloStart64.exe";
    ASSERT_TRUE(CopyFileA(ownExecutable().c_str(), (native + "\\" + pictured).c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(recorder.c_str(), (native + "\\" + started).c_str(), FALSE));
    // Explorer's names for them: in System32, where a 32-bit program finds nothing.
    const std::string picturedPath = systemFolder + "\\" + pictured;
    const std::string startedPath = systemFolder + "\\" + started;
    ASSERT_EQ(GetFileAttributesA(picturedPath.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string shortcut = shortcutTo(profile + "Bild64.lnk", picturedPath, false);
    const std::string log = profile + "starts.txt";
    SetEnvironmentVariableA("ORNILO_RECORDER_LOG", log.c_str());
    HICON icon = ExtractIconA(GetModuleHandleA(nullptr), ownExecutable().c_str(), 0);
    ASSERT_NE(icon, nullptr);
    const struct {
        const char* name;
        int wow64;
        bool found;  // face, shortcut target and start
    } cases[] = {
        {"under WoW64", 1, true},
        {"on a system that does not redirect", 0, false},
    };
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overrideWow64(c.wow64);
        DeleteFileA(log.c_str());
        drop(picturedPath, slot);
        drop(shortcut, slot + 1);
        drop(startedPath, slot + 2);
        const std::vector<std::string> stored = storedEntryLines();
        ASSERT_GE(stored.size(), 6u);
        const std::vector<std::string> expected = {std::to_string(slot), picturedPath, std::to_string(slot + 1),
                                                   c.found ? picturedPath : shortcut, std::to_string(slot + 2),
                                                   startedPath};
        EXPECT_EQ(std::vector<std::string>(stored.end() - 6, stored.end()), expected);
        reloadBar();
        if (c.found) {
            EXPECT_EQ(slotPixels(slot), expectedFace(plainBackground(), icon, 4, 4)) << "not the program's own face";
            EXPECT_EQ(slotPixels(slot + 1), expectedFace(plainBackground(), icon, 4, 4)) << "not the program's own face";
        } else {
            EXPECT_EQ(slotPixels(slot), expectedFace(plainBackground(), ownIcon(kImageFallback), 5, 5));
        }
        launchSlot(kFirstSlotGadget + slot + 2);
        std::vector<std::string> launches;
        pumpUntil([&] { return !(launches = recordedLaunches(log)).empty(); }, c.found ? 10000 : 2000);
        ASSERT_EQ(launches.size(), c.found ? 1u : 0u);
        if (c.found) {
            // The program from the 64-bit folder, with the command line of the stored name.
            const std::string line = launches[0];
            EXPECT_NE(line.find("\t" + native + "\\" + started + "\t"), std::string::npos) << line;
            EXPECT_NE(line.find("\t\"" + startedPath + "\"\t"), std::string::npos) << line;
        }
        slot += 3;
    }
    SetEnvironmentVariableA("ORNILO_RECORDER_LOG", nullptr);
    DestroyIcon(icon);
    DeleteFileA((native + "\\" + pictured).c_str());
    DeleteFileA((native + "\\" + started).c_str());
    RemoveDirectoryA(native.c_str());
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
    ShortcutFields fields;
    fields.target = wideText(ownExecutable());
    fields.arguments = "--eins zwei";
    fields.workingDirectory = "C:\\windows";
    fields.description = "Beschreibung";
    fields.hotkey = MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT);
    fields.iconFile = "shell32.dll";
    fields.iconIndex = 12;
    ASSERT_TRUE(writeShortcutFile(file, fields));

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
