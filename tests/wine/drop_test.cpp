// Files dragged from outside onto the running bar with a real X drop, and
// the system entries and removals chosen from the real right-click menu.
// After each kind of change a restart shows the same entries.
#include "tests/wine/launcher_helpers.h"

#include <fstream>
#include <set>

#include "store/file_io.h"

using namespace harness;

namespace {

// An installer's ("advertised") shortcut: a shortcut to iconFile that also
// carries the installer's id (its flag and block), as Windows Installer
// writes them.
void writeAdvertisedShortcut(const std::string& file, const std::string& iconFile, const std::string& folder)
{
    writeShortcut(file, iconFile, "", folder);
    std::string bytes;
    ASSERT_TRUE(readWholeFile(file, bytes));
    ASSERT_GE(bytes.size(), 0x4Cu + 4);
    ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0')) << "no closing block";
    bytes[0x15] = static_cast<char>(bytes[0x15] | 0x10);  // the link's flags: has an installer id
    const std::string id = "w_1^VX!!!!!!!!!MKKSkOrniloTestFiles>tW{~$4Q]c@II=l2xaTO5Z";
    std::string block = std::string("\x14\x03\0\0\x06\0\0\xA0", 8);  // 788 bytes, installer id
    block += id + std::string(260 - id.size(), '\0');
    for (char c : id) block += std::string(1, c) + '\0';
    block += std::string(520 - 2 * id.size(), '\0');
    bytes.insert(bytes.size() - 4, block);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The entries a restarted program shows: the file on disk is the truth.
void expectSameAfterRestart(const std::vector<std::string>& lines, const std::vector<int>& faced)
{
    endStrayPrograms();
    EXPECT_EQ(entryLines(), lines);
    Program again;
    HWND bar = again.waitForBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(facedSlots(bar), faced);
    EXPECT_EQ(entryLines(), lines) << "a start changes no entry";
}

class Drop : public OrniloTest {};

TEST_F(Drop, ProgramsShortcutsAndFoldersDraggedFromOutsideLandOnFreeSlots)
{
    TempFolder files("Ornilo Ablage");
    const std::string program = placeRecorder(files.path(), "Rechner.exe");
    const std::string shortcut = files.path() + "Rechner.lnk";
    writeShortcut(shortcut, program, "", files.path());
    const std::string accented = files.path() + "B\xFC" "cher f\xFC" "r \xC4rzte";
    const std::string another = files.path() + "Zweiter Ordner";
    ASSERT_TRUE(CreateDirectoryA(accented.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(another.c_str(), nullptr));
    const std::string text = files.path() + "Notiz.txt";
    std::ofstream(text) << "nur Text";
    const std::string damaged = files.path() + "Kaputt.lnk";
    std::ofstream(damaged, std::ios::binary) << std::string("L\0\0\0\x01\x14\x02\0garbage", 16);
    const std::string empty = files.path() + "Leer.lnk";
    std::ofstream(empty, std::ios::binary).close();
    // A shortcut to a shell folder has no target, an installer's shortcut
    // one that may be gone: the shortcut itself is stored, and the shell
    // opens it as it says.
    const std::string noTarget = files.path() + "Ohne Ziel.lnk";
    writeShortcut(noTarget, "", "", files.path());
    const std::string goneTarget = files.path() + "Verschwunden.lnk";
    writeShortcut(goneTarget, files.path() + "fehlt.exe", "", files.path());
    // Its path names the installer's cached icon file, which exists.
    const std::string advertised = files.path() + "Installiert.lnk";
    writeAdvertisedShortcut(advertised, placeRecorder(files.path(), "officeicon.exe"), files.path());

    Program bar;
    HWND window = bar.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));

    std::vector<std::pair<std::string, std::string>> expected;
    const struct {
        const char* name;
        int slot;
        std::vector<std::string> files;
        std::string stored;
    } added[] = {
        {"program", 0, {program}, program},
        {"plain shortcut: its program's path only", 1, {shortcut}, program},
        {"folder with accented letters", 2, {accented}, accented},
        {"drive root", 3, {"Z:\\"}, "Z:\\"},
        {"three files: the first only", 4, {another, program, shortcut}, another},
        {"shortcut without a target", 7, {noTarget}, noTarget},
        {"shortcut to a missing file", 8, {goneTarget}, goneTarget},
        {"installer's shortcut", 9, {advertised}, advertised},
    };
    for (const auto& c : added) {
        SCOPED_TRACE(c.name);
        POINT at = slotCentre(window, c.slot);
        ASSERT_EQ(dropFiles(at.x, at.y, c.files), "ok");
        expected.push_back({std::to_string(c.slot), c.stored});
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
        EXPECT_EQ(entryLines(), entryLinesOf(expected));
        std::vector<int> faced = facedSlots(window);
        EXPECT_TRUE(waitUntil([&] { return (faced = facedSlots(window)).size() == expected.size(); }, 5000));
        EXPECT_EQ(faced.back(), c.slot);
    }

    // Nothing for these; the drop after them shows they were handled, and
    // once every thread the program made since has ended, nothing of them
    // can come later.
    const std::vector<DWORD> threadsBefore = programThreads(bar.pid());
    const struct {
        const char* name;
        int slot;
        std::string file;
    } refused[] = {
        {"text file", 5, text},         {"damaged shortcut", 5, damaged},
        {"empty shortcut", 5, empty},   {"taken slot", 0, another},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        POINT at = slotCentre(window, c.slot);
        ASSERT_EQ(dropFiles(at.x, at.y, {c.file}), "ok");
    }
    // Let go between slots 5 and 6: it waits until the pointer is over one.
    POINT six = slotCentre(window, 6);
    ASSERT_EQ(dropFiles(six.x - 22, six.y, {program}), "ok");
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(six.x) + " " + std::to_string(six.y)));
    expected.push_back({"6", program});
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
    std::string running;
    EXPECT_TRUE(waitForStartsToEnd(bar.pid(), threadsBefore, 10000, &running)) << "still running: " << running;
    EXPECT_EQ(entryLines(), entryLinesOf(expected));
    EXPECT_EQ(bar.box("Fehler"), nullptr) << "a drop shows no message";
    EXPECT_TRUE(bar.running());

    expectSameAfterRestart(entryLinesOf(expected), {0, 1, 2, 3, 4, 6, 7, 8, 9});
}

// A folder as one name: no trailing backslash, lower case.
std::string folderKey(std::string folder)
{
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    for (char& c : folder) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return folder;
}

// Windows compares names letter case aside ("WINWORD.EXE" is a program),
// and a shortcut with arguments or a working directory of its own starts
// more than its bare program: the shortcut itself is stored, and a click
// starts the program as the shortcut says. Dropped, clicked, restarted.
TEST_F(Drop, CapitalExtensionsAndShortcutsThatSayHowToStart)
{
    LaunchLog log;
    TempFolder files("Ornilo Gross");
    TempFolder elsewhere("Ornilo Arbeitsordner");
    const std::string upper = placeRecorder(files.path(), "WINWORD.EXE");
    const std::string mixed = placeRecorder(files.path(), "Excel.Exe");
    const std::string plainUpper = files.path() + "WORD.LNK";
    writeShortcut(plainUpper, upper, "", files.path());
    const std::string withArguments = files.path() + "Update.Lnk";
    writeShortcut(withArguments, mixed, "--processStart App.exe", files.path());
    const std::string withFolder = files.path() + "Profil.lnk";
    writeShortcut(withFolder, upper, "", elsewhere.path());
    const std::string lower = placeRecorder(files.path(), "vergleich.exe");  // the face to compare with

    Program bar;
    HWND window = bar.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));
    const struct {
        const char* name;
        int slot;
        std::string file;
        std::string stored;
        std::string arguments;  // what the started program gets after its name
        std::string directory;  // where it starts; empty: the bar's own folder
    } cases[] = {
        {"program in capitals", 0, upper, upper, "", ""},
        {"program in mixed case", 1, mixed, mixed, "", ""},
        {"plain shortcut in capitals", 2, plainUpper, upper, "", ""},
        {"shortcut with arguments", 3, withArguments, withArguments, "--processStart App.exe", files.path()},
        {"shortcut with a folder of its own", 4, withFolder, withFolder, "", elsewhere.path()},
        {"program in lower case", 5, lower, lower, "", ""},
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        POINT at = slotCentre(window, c.slot);
        ASSERT_EQ(dropFiles(at.x, at.y, {c.file}), "ok");
        expected.push_back({std::to_string(c.slot), c.stored});
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
        EXPECT_EQ(entryLines(), entryLinesOf(expected));
    }
    const std::string barFolder = orniloFolder();  // where the bar was started
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        clickSlot(window, c.slot);
        std::vector<LaunchRecord> records = log.waitFor(1);
        ASSERT_EQ(records.size(), 1u) << "nothing started";
        const std::string& line = records[0].commandLine;
        std::string arguments = line.substr(line[0] == '"' ? line.find('"', 1) + 1 : line.find(' ') + 1);
        arguments.erase(0, arguments.find_first_not_of(' '));
        EXPECT_EQ(arguments, c.arguments) << line;
        EXPECT_EQ(folderKey(records[0].directory), folderKey(c.directory.empty() ? barFolder : c.directory));
    }

    // Read back from the file, each program shows its own icon, not the
    // face a folder or a stray name gets.
    endStrayPrograms();
    Program again;
    window = again.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));
    EXPECT_EQ(entryLines(), entryLinesOf(expected));
    EXPECT_TRUE(waitUntil([&] { return facedSlots(window).size() == 6; }, 5000));
    // The screen shows the faces a moment after the bar is in place.
    waitUntil([&] { return slotPicture(window, 0) == slotPicture(window, 5); }, 5000);
    for (int slot : {0, 1, 2}) {
        EXPECT_EQ(slotPicture(window, slot), slotPicture(window, 5)) << "slot " << slot << " shows another face";
    }
}

// A file placed in a folder that is not the test's own; deleted again at the end.
class PlacedFile {
public:
    explicit PlacedFile(std::string path) : path_(std::move(path)) {}
    ~PlacedFile() { DeleteFileA(path_.c_str()); }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string lowerFileName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('\\') + 1);
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
}

// Programs that only the 64-bit system folder holds, dropped from outside
// by the name the file manager gives them (System32) and clicked. A 32-bit
// bar on 64-bit Windows sees SysWOW64 under that name, where they are
// missing; it has to reach them through Sysnative. The test program is
// x86_64 and not redirected, so its system folder is the 64-bit one. Where
// nothing is redirected (the x86_64 bar) the same must hold plainly.
TEST_F(Drop, ProgramsOnlyInThe64BitSystemFolderShowTheirFacesAndStart)
{
    LaunchLog log;
    char system[MAX_PATH] = "";
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    char windows[MAX_PATH] = "";
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    // The recorder has no icon, so a missing file would show its face too:
    // the bar's own exe, with its own icon, is the one whose face is compared.
    const std::string pictured = "OrniloBild64.exe", started = "OrniloNur64.exe";
    for (const std::string& name : {pictured, started}) {
        ASSERT_EQ(GetFileAttributesA((std::string(windows) + "\\SysWOW64\\" + name).c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << "the 32-bit system folder holds " << name << " too";
    }
    const std::string systemFolder = std::string(system) + "\\";
    PlacedFile systemPictured(systemFolder + pictured);
    ASSERT_TRUE(CopyFileA(orniloExe().c_str(), systemPictured.path().c_str(), FALSE));
    PlacedFile systemStarted(placeRecorder(systemFolder, started));
    ASSERT_NE(GetFileAttributesA(systemStarted.path().c_str()), INVALID_FILE_ATTRIBUTES);
    TempFolder files("Ornilo Vergleich");  // the same files in an ordinary folder
    const std::string ordinaryPictured = files.path() + pictured;
    ASSERT_TRUE(CopyFileA(orniloExe().c_str(), ordinaryPictured.c_str(), FALSE));
    const std::string ordinaryStarted = placeRecorder(files.path(), started);

    Program bar;
    HWND window = bar.waitForBar();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(slideIn(window));
    std::vector<std::pair<std::string, std::string>> expected;
    const std::string dropped[] = {systemPictured.path(), systemStarted.path(), ordinaryPictured, ordinaryStarted};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(dropped[slot]);
        POINT at = slotCentre(window, slot);
        ASSERT_EQ(dropFiles(at.x, at.y, {dropped[slot]}), "ok");
        expected.push_back({std::to_string(slot), dropped[slot]});
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
        ASSERT_EQ(entryLines(), entryLinesOf(expected)) << "the drop was refused";
    }
    EXPECT_TRUE(waitUntil([&] { return facedSlots(window) == std::vector<int>{0, 1, 2, 3}; }, 5000));
    EXPECT_EQ(facedSlots(window), (std::vector<int>{0, 1, 2, 3}));
    // The screen shows the faces a moment after they are set.
    waitUntil([&] { return slotPicture(window, 0) == slotPicture(window, 2); }, 5000);
    EXPECT_NE(slotPicture(window, 2), slotPicture(window, 3)) << "the bar's exe shows a plain program's face";
    EXPECT_EQ(slotPicture(window, 0), slotPicture(window, 2)) << "the system folder's program shows another face";
    EXPECT_EQ(slotPicture(window, 1), slotPicture(window, 3)) << "the system folder's recorder shows another face";

    clickSlot(window, 1);
    std::vector<LaunchRecord> records = log.waitFor(1);
    ASSERT_EQ(records.size(), 1u) << "nothing started";
    EXPECT_EQ(lowerFileName(records[0].program), lowerFileName(started)) << records[0].program;
    EXPECT_EQ(bar.box("Fehler"), nullptr) << "a click shows no message";
    // Ended before the file goes: a running program's file cannot be deleted.
    std::string running;
    EXPECT_TRUE(waitForStartedProgramsToEnd(bar.pid(), 10000, &running)) << "still running: " << running;
}

const char kRefusalText[] = "Systemicons k\xF6nnen nur auf einem Leeren Feld angelegt werden";

// Keys that choose an item of the menu: the system entry submenu is the
// second element, the removal submenu the third.
std::string systemEntryKeys(int item)
{
    std::string keys = "Down Down Right";
    for (int n = 23; n < item; ++n) keys += " Down";
    return keys + " Return";
}

const char kRemoveAllKeys[] = "Down Down Down Right Return";
const char kRemoveThisKeys[] = "Down Down Down Right Down Return";
// "Sound off": any command that rebuilds the bar, used as a barrier.
const int kItemSoundOffBarrier = 16;

void expectRefusal(Program& program)
{
    HWND box = program.waitForBox("Fehler");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), kRefusalText);
    EXPECT_STREQ(iconName(boxIcon(box)), iconName(BoxIcon::None));
    HWND ok = GetDlgItem(box, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(windowText(ok), "OK");
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
    dismissBox(box);
    EXPECT_TRUE(waitUntil([&] { return program.box("Fehler") == nullptr; }, 5000));
}

class SystemEntries : public OrniloTest {};

TEST_F(SystemEntries, PlacedOnTheSlotUnderThePointerAndRefusedOnATakenSlot)
{
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    // The pointer has never been over a slot: My Computer goes to slot 0.
    RECT arrow;
    GetWindowRect(GetDlgItem(bar, 11), &arrow);
    ASSERT_TRUE(chooseFromMenu(program, arrow.left + 10, arrow.top + 20, systemEntryKeys(23), false));
    std::vector<std::pair<std::string, std::string>> expected = {{"0", "Arbeitsplatz"}};
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));

    ASSERT_TRUE(slideIn(bar));
    for (int slot : {3, 5}) {
        POINT at = slotCentre(bar, slot);
        ASSERT_TRUE(chooseFromMenu(program, at.x, at.y, systemEntryKeys(28), slot == 3));  // Drucker
        expected.push_back({std::to_string(slot), "Drucker"});
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
    }
    EXPECT_EQ(entryLines(), entryLinesOf(expected));

    // A taken slot: the same German box with German and English labels.
    POINT three = slotCentre(bar, 3);
    ASSERT_TRUE(chooseFromMenu(program, three.x, three.y, systemEntryKeys(29), false));
    expectRefusal(program);
    // The language is in the file before the bar is rebuilt in it; its
    // buttons are looked up again only once that is done (see waitForRebuild).
    HWND slotBefore = GetDlgItem(bar, 100);
    PostMessageA(bar, WM_COMMAND, 41, 0);  // English
    EXPECT_TRUE(waitUntil([] { return settingValue("Sprache") == "Englisch"; }, 5000));
    ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr) << "the bar was not rebuilt in English";
    POINT five = slotCentre(bar, 5);
    ASSERT_TRUE(chooseFromMenu(program, five.x, five.y, systemEntryKeys(32), false));
    expectRefusal(program);
    EXPECT_EQ(entryLines(), entryLinesOf(expected));
    EXPECT_EQ(facedSlots(bar), (std::vector<int>{0, 3, 5}));

    expectSameAfterRestart(entryLinesOf(expected), {0, 3, 5});
}

// Near the top edge the menu opens over the slot row, so its items lie
// over other slots. A system entry and "remove this entry" act on the slot
// right-clicked, whether the item is chosen with the mouse over another
// slot or with the keys after the pointer moved to another slot.
TEST_F(SystemEntries, MenuCommandsActOnTheSlotThatWasRightClicked)
{
    writeEntries({{"0", "Papierkorb"}, {"5", "Drucker"}});
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(slideIn(bar));

    POINT two = slotCentre(bar, 2);
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(two.x) + " 3 click 3"));
    ASSERT_TRUE(waitUntil([&] { return popupMenus(program).size() == 1; }, 5000));
    ASSERT_TRUE(xdotool("key Down Down Right"));
    ASSERT_TRUE(waitUntil([&] { return popupMenus(program).size() == 2; }, 5000));
    RECT sub;
    GetWindowRect(popupMenus(program).back(), &sub);
    const int y = sub.top + 8;  // inside the first item, Arbeitsplatz
    ASSERT_LT(y, 40) << "the submenu does not reach the slot row";
    int under = -1;
    for (int k = 0; GetDlgItem(bar, 100 + k); ++k) {
        RECT r;
        GetWindowRect(GetDlgItem(bar, 100 + k), &r);
        if (r.left >= sub.left + 4 && r.right <= sub.right - 4) {
            under = k;
            break;
        }
    }
    ASSERT_GT(under, 2) << "no slot lies wholly under the submenu";
    POINT at = slotCentre(bar, under);
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(y)));
    Sleep(200);  // the menu follows the pointer to the item
    ASSERT_TRUE(xdotool("click 1"));
    std::vector<std::pair<std::string, std::string>> expected = {
        {"0", "Papierkorb"}, {"5", "Drucker"}, {"2", "Arbeitsplatz"}};
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000));
    EXPECT_EQ(entryLines(), entryLinesOf(expected)) << "slot under the item: " << under;

    // Slot 0, left of the menu, is taken: acting there would refuse or
    // remove the wrong entry.
    const POINT zero = slotCentre(bar, 0);
    const struct {
        const char* name;
        int slot;
        std::string keys;
        std::vector<std::pair<std::string, std::string>> after;
        bool rebuilds;  // a removal rebuilds the bar, a system entry sets one face
    } byKeys[] = {
        {"remove this entry", 5, kRemoveThisKeys, {{"0", "Papierkorb"}, {"2", "Arbeitsplatz"}}, true},
        {"system entry", 7, systemEntryKeys(26),
         {{"0", "Papierkorb"}, {"2", "Arbeitsplatz"}, {"7", "Netzwerkumgebung"}}, false},
    };
    for (const auto& c : byKeys) {
        SCOPED_TRACE(c.name);
        POINT slot = slotCentre(bar, c.slot);
        HWND slotBefore = GetDlgItem(bar, 100);
        ASSERT_TRUE(chooseFromMenu(program, slot.x, 3, c.keys, false, &zero));
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(c.after); }, 5000));
        // The entry list is written before the rebuild: the next slot is
        // looked up only once the buttons are replaced (see waitForRebuild).
        if (c.rebuilds) EXPECT_NE(waitForRebuild(bar, slotBefore), nullptr) << "the bar was not rebuilt";
        EXPECT_EQ(entryLines(), entryLinesOf(c.after));
        EXPECT_EQ(program.box("Fehler"), nullptr) << "refused as if on slot 0";
    }
}

TEST_F(SystemEntries, RemovingOneKeepsTheOrderOfTheRestAndRemovingAllEmptiesEverySlot)
{
    LaunchLog log;
    TempFolder files("Ornilo Entfernen");
    const std::vector<std::pair<std::string, std::string>> three = {
        {"1", placeRecorder(files.path(), "eins.exe")},
        {"3", placeRecorder(files.path(), "drei.exe")},
        {"5", placeRecorder(files.path(), "fuenf.exe")}};
    writeEntries(three);
    {
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(slideIn(bar));
        POINT at = slotCentre(bar, 3);
        HWND slotBefore = GetDlgItem(bar, 100);
        ASSERT_TRUE(chooseFromMenu(program, at.x, at.y, kRemoveThisKeys, true));
        EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf({three[0], three[2]}); }, 5000));
        // A removal rebuilds the bar: its buttons are read once that is done.
        ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr);
        EXPECT_TRUE(waitUntil([&] { return facedSlots(bar) == std::vector<int>{1, 5}; }, 5000));
    }
    expectSameAfterRestart(entryLinesOf({three[0], three[2]}), {1, 5});

    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(slideIn(bar));
    POINT at = slotCentre(bar, 1);
    HWND slotBefore = GetDlgItem(bar, 100);
    ASSERT_TRUE(chooseFromMenu(program, at.x, at.y, kRemoveAllKeys, true));
    EXPECT_TRUE(waitUntil([] { return !fileExists(entriesFile()); }, 5000));
    ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr);
    EXPECT_TRUE(waitUntil([&] { return facedSlots(bar).empty(); }, 5000));
    const std::vector<DWORD> threadsBefore = programThreads(program.pid());
    for (int slot : {1, 3, 5}) clickSlot(bar, slot);
    // A command posted after the clicks rebuilds the bar only once the clicks
    // are handled; then the workers they started and every program those
    // started have to end, each logged.
    ASSERT_TRUE(chooseRebuildingItem(bar, kItemSoundOffBarrier));
    std::string running;
    EXPECT_TRUE(waitForStartsToEnd(program.pid(), threadsBefore, 10000, &running)) << "still running: " << running;
    EXPECT_TRUE(log.records().empty()) << log.records().front().program;
    program.kill();
    expectSameAfterRestart({}, {});
}

}  // namespace
