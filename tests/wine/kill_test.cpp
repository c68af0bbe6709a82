// The real ornilo.exe killed at random instants while menu commands write
// its files: after every kill, each file must be as it was before the
// interrupted command or as the command left it, and the next start must
// read it so. Seeded (ORNILO_KILL_SEED), so a failure can be replayed;
// ORNILO_KILLS sets the number of kills (tools/kill-test.sh runs 1,000).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "tests/wine/harness.h"

using namespace harness;

namespace {

typedef std::vector<std::string> Lines;
struct Model;
bool slotZeroTaken(const Model& m);

// What the files should hold: the plain lines, or absent.
struct Model {
    Lines settings;
    bool entriesPresent = true;
    Lines entries;
};

std::string valueOf(const Model& model, const std::string& key)
{
    for (const std::string& line : model.settings)
        if (line.compare(0, key.size() + 3, key + " = ") == 0) return line.substr(key.size() + 3);
    return "";
}

void setValue(Model& model, const std::string& key, const std::string& value)
{
    for (std::string& line : model.settings)
        if (line.compare(0, key.size() + 3, key + " = ") == 0) line = key + " = " + value;
}

// ---- what each command does to the files ------------------------------------

void texture(Model& m, int item) { setValue(m, "textur", std::to_string(item == 11 ? 0 : item - 1)); }
void soundOn(Model& m, int) { setValue(m, "sound", "1"); }
void soundOff(Model& m, int) { setValue(m, "sound", "0"); }
// The toggles flip their mark, which the last reload set from the file.
void sticky(Model& m, int) { setValue(m, "sticky", valueOf(m, "sticky") == "1" ? "0" : "1"); }
void desktop(Model& m, int) { setValue(m, "Desktop", valueOf(m, "Desktop") == "1" ? "0" : "1"); }
void top(Model& m, int) { setValue(m, "position", "0"); }
void bottom(Model& m, int) { setValue(m, "position", "1"); }
void german(Model& m, int) { setValue(m, "Sprache", "Deutsch"); }
void english(Model& m, int) { setValue(m, "Sprache", "Englisch"); }

// The entry commands act on the hovered slot: 0 here, since the pointer
// never comes near the parked bar.
void placeSystemEntry(Model& m, int item)
{
    static const char* const names[] = {"Arbeitsplatz", "Eigene Dateien", "Internet Explorer", "Netzwerkumgebung",
                                        "Systemsteuerung", "Drucker", "Papierkorb", "Abmelden", "Neustart", "Beenden"};
    if (slotZeroTaken(m)) return;  // refused
    m.entriesPresent = true;
    m.entries.push_back("0");
    m.entries.push_back(names[item - 23]);
}

void removeHovered(Model& m, int)
{
    Lines kept;
    for (size_t k = 0; k < m.entries.size(); ++k) {
        if (m.entries[k] == "0") ++k;
        else kept.push_back(m.entries[k]);
    }
    m.entries = kept;
    m.entriesPresent = true;
}

void removeAll(Model& m, int)
{
    m.entries.clear();
    m.entriesPresent = false;
}

// How the driver sees a command finish without reading the files.
enum Completion { Rebuild, SlotZeroFace };

struct Command {
    int item;
    void (*apply)(Model&, int item);
    Completion completion;
};

const Command kCommands[] = {
    {2, texture, Rebuild},   {5, texture, Rebuild},   {10, texture, Rebuild}, {11, texture, Rebuild},
    {15, soundOn, Rebuild},  {16, soundOff, Rebuild}, {17, sticky, Rebuild},  {18, top, Rebuild},
    {19, bottom, Rebuild},   {40, german, Rebuild},   {41, english, Rebuild}, {43, desktop, Rebuild},
    {23, placeSystemEntry, SlotZeroFace}, {24, placeSystemEntry, SlotZeroFace}, {25, placeSystemEntry, SlotZeroFace},
    {26, placeSystemEntry, SlotZeroFace}, {27, placeSystemEntry, SlotZeroFace}, {28, placeSystemEntry, SlotZeroFace},
    {29, placeSystemEntry, SlotZeroFace}, {30, placeSystemEntry, SlotZeroFace}, {31, placeSystemEntry, SlotZeroFace},
    {32, placeSystemEntry, SlotZeroFace}, {13, removeHovered, Rebuild},      {12, removeAll, Rebuild},
};

bool slotZeroTaken(const Model& m)
{
    return std::find(m.entries.begin(), m.entries.end(), "0") != m.entries.end();
}

// A placement on a taken slot is refused with a box, which holds up the
// program: fine for a command that is killed, not for one waited for.
bool endsWithoutBox(const Command& command, const Model& m)
{
    return command.apply != placeSystemEntry || !slotZeroTaken(m);
}

// A placement first makes sure the entry list exists (an empty one when it
// was missing), then appends: a kill between the two leaves it empty.
Model midwayOf(const Command& command, const Model& m)
{
    Model midway = m;
    if (command.apply == placeSystemEntry && !m.entriesPresent) {
        midway.entriesPresent = true;
        midway.entries.clear();
    }
    return midway;
}

// ---- reading the files back -------------------------------------------------

struct FileState {
    bool present = false;
    bool readable = false;
    Lines lines;
};

FileState fileState(const std::string& path)
{
    FileState state;
    state.present = fileExists(path);
    state.readable = state.present && readEncipheredLines(path, state.lines);
    return state;
}

bool settingsMatch(const FileState& state, const Model& model)
{
    return state.readable && state.lines == model.settings;
}

bool entriesMatch(const FileState& state, const Model& model)
{
    if (!model.entriesPresent) return !state.present;
    return state.readable && state.lines == model.entries;
}

std::string show(const Lines& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + " | ";
    return out;
}

unsigned environmentNumber(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

double now()
{
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A command that has not begun to write by then writes nothing (a refused
// placement); a write of either file is over well within the second figure.
const DWORD kNoWriteMs = 150;
const double kAfterTheChange = 0.012;

// Posts a menu command with the profile folder watched from just before, so
// that the first change the handle reports is the command's own write.
HANDLE postWatchingTheProfile(HWND bar, int item)
{
    HANDLE change = FindFirstChangeNotificationA(userProfileFolder().c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change != INVALID_HANDLE_VALUE && !PostMessageA(bar, WM_COMMAND, static_cast<WPARAM>(item), 0)) {
        FindCloseChangeNotification(change);
        return INVALID_HANDLE_VALUE;
    }
    return change;
}

// Waits without sleeping, so that the kill lands at the chosen instant.
void spinFor(double seconds)
{
    double end = now() + seconds;
    while (now() < end) {
    }
}

// Never lists the bar's buttons while they may be replaced (see
// waitForRebuild). A placement keeps the buttons: once slot 0 shows its new
// face the command runs, and a sent message is answered after it.
bool waitForCompletion(HWND bar, Completion completion, HWND slotBefore, LRESULT faceBefore)
{
    if (completion == Rebuild) return waitForRebuild(bar, slotBefore, 10000) != nullptr;
    if (!waitUntil([&] { return SendMessageA(slotBefore, BM_GETIMAGE, IMAGE_BITMAP, 0) != faceBefore; }, 10000))
        return false;
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(bar, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer) != 0;
}

class Kills : public OrniloTest {};

TEST_F(Kills, EveryFileIsAsBeforeOrAfterTheInterruptedCommand)
{
    const unsigned seed = environmentNumber("ORNILO_KILL_SEED", 8);
    const unsigned kills = environmentNumber("ORNILO_KILLS", 200);
    std::printf("kills: %u, seed %u (replay with ORNILO_KILL_SEED=%u)\n", kills, seed, seed);
    std::mt19937 random(seed);

    Model model;
    model.settings = settingsWith({});
    const Lines otherEntries = {"3", "Papierkorb", "7", "C:\\Programme\\Spiele\\Sch\xE4" "ch.exe"};

    // The time from posting a command to the first change in the profile
    // folder (the write begins), measured as we go without touching the
    // files.
    double toWrite = 0.02;
    int before = 0, after = 0, between = 0, killsInAWrite = 0;
    const double started = now();
    for (unsigned kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE(testing::Message() << "kill " << kill << " of seed " << seed);
        // The removals leave an empty list, where a write that loses the
        // entries it did not touch looks like no write at all: the other
        // entries are put back while the program is not running. A list
        // removed as a whole stays absent for one kill.
        if (model.entriesPresent && model.entries.size() < otherEntries.size()) {
            Lines refilled = otherEntries;
            refilled.insert(refilled.end(), model.entries.begin(), model.entries.end());
            ASSERT_TRUE(writeEncipheredLines(entriesFile(), entriesTemporaryFile(), refilled));
            model.entries = refilled;
        }
        Program program;
        HWND bar = program.waitForBar();
        ASSERT_NE(bar, nullptr) << "the program did not start after the last kill";
        // The next start has read the files as they are.
        RECT place{};
        GetWindowRect(bar, &place);
        EXPECT_EQ(isTopmost(bar), valueOf(model, "sticky") == "1");
        EXPECT_EQ(place.top, valueOf(model, "position") == "1" ? GetSystemMetrics(SM_CYSCREEN) - 46 : 0);

        // Now and then a command that completes (and times the write), then
        // one that is killed.
        const size_t commandCount = sizeof kCommands / sizeof kCommands[0];
        const Command& killed = kCommands[random() % commandCount];
        double fraction = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        const Command& drawn = kCommands[random() % commandCount];
        if ((kill <= 5 || random() % 4 == 0) && endsWithoutBox(drawn, model)) {
            const Command& done = drawn;
            HWND slot = GetDlgItem(bar, 100);
            LRESULT face = SendMessageA(slot, BM_GETIMAGE, IMAGE_BITMAP, 0);
            HANDLE change = postWatchingTheProfile(bar, done.item);
            ASSERT_NE(change, INVALID_HANDLE_VALUE) << "command " << done.item;
            double posted = now();
            if (WaitForSingleObject(change, 5000) == WAIT_OBJECT_0) {
                toWrite = kill == 1 ? now() - posted : 0.8 * toWrite + 0.2 * (now() - posted);
            }
            FindCloseChangeNotification(change);
            ASSERT_TRUE(waitForCompletion(bar, done.completion, slot, face)) << "command " << done.item;
            done.apply(model, done.item);
        }

        Model next = model;
        killed.apply(next, killed.item);
        const Model midway = midwayOf(killed, model);
        // Half the kills come up to the usual start of a write. The others
        // follow the profile folder's first change: an entry command reads
        // the list before it writes, so its write starts twice as late as a
        // setting's and kills timed by the settings' writes would miss it.
        const bool followTheWrite = random() % 2 == 0;
        HANDLE change = postWatchingTheProfile(bar, killed.item);
        ASSERT_NE(change, INVALID_HANDLE_VALUE) << "command " << killed.item;
        const double posted = now();
        if (followTheWrite && WaitForSingleObject(change, kNoWriteMs) == WAIT_OBJECT_0) ++killsInAWrite;
        spinFor(fraction * (followTheWrite ? kAfterTheChange : toWrite));
        const double killedAfter = now() - posted;
        program.kill();
        FindCloseChangeNotification(change);

        FileState settingsNow = fileState(settingsFile());
        FileState entriesNow = fileState(entriesFile());
        if (settingsMatch(settingsNow, next) && entriesMatch(entriesNow, next)) {
            model = next;
            ++after;
        } else if (settingsMatch(settingsNow, model) && entriesMatch(entriesNow, model)) {
            ++before;
        } else if (settingsMatch(settingsNow, midway) && entriesMatch(entriesNow, midway)) {
            model = midway;
            ++between;
        } else {
            ADD_FAILURE() << "command " << killed.item << " killed " << killedAfter * 1000
                          << " ms after it was posted" << (followTheWrite ? ", following its write" : "")
                          << " left\n  settings: " << show(settingsNow.lines) << "\n  entries: "
                          << (entriesNow.present ? show(entriesNow.lines) : "absent") << "\n  before: "
                          << show(model.settings) << "/ " << (model.entriesPresent ? show(model.entries) : "absent")
                          << "\n  after: " << show(next.settings) << "/ "
                          << (next.entriesPresent ? show(next.entries) : "absent");
            return;
        }
    }
    double seconds = now() - started;
    std::printf("%u kills in %.1f s (%.0f ms per kill), the write beginning %.1f ms after a command, "
                "%d kills up to %.0f ms after a write began: "
                "%d left the files as before the command, %d as after, %d with an empty entry list between\n",
                kills, seconds, seconds * 1000 / kills, toWrite * 1000, killsInAWrite, kAfterTheChange * 1000,
                before, after, between);
    EXPECT_GT(before, 0) << "no kill came before a write: the instants miss the writes";
    EXPECT_GT(killsInAWrite, 0) << "no kill followed a write";
    EXPECT_GT(after, 0);
}

}  // namespace
