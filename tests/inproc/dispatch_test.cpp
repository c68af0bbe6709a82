// Menu commands handed to the dispatch as the loop hands them over: the ten
// system entries, the numbers that do nothing and an always-on-top value
// that is neither on nor off; and the crash report's texts.
#include <windows.h>
#include <shellapi.h>

#include "core/crash.h"
#include "core/event_loop.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "store/file_io.h"
#include "tests/inproc/bar_fixture.h"

namespace {

// ---- the crash report's texts ------------------------------------------------

TEST(CrashTexts, EveryCodeGivesItsTextByteForByte)
{
    // Spelling and spacing belong to the expected texts, down to the blank after "Ctrl-C.", so
    // tidying a string here makes the test fail.
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {0xC0000094, "Attempted division by zero"},
        {0xC0000005, "An attemped read or write to/from an address to which that process isn't allowed"},
        {0xC0000096, "The instruction is not allowed in the current ring (inport, outport & control register "
                     "manipulation usually)"},
        {0xC000001D, "Try to execute an invalid instruction -such as MMX opcodes on a non MMX system"},
        {0xC0000025, "The exception filter returned EXCEPTION_CONTINUE_EXCEPTION when the exception raised isn't "
                     "restartable"},
        {0xC00000FD, "Stack overflow.Can occur during errant recursion, or when a function creates a particularly "
                     "large array on the stack."},
        {0xC0000026, "INVALID_DISPOSITION Whatever number the exception filter returned, it wasn't a value the OS "
                     "knows about."},
        {0xC0000008, "INVALID_HANDLE The API call was passed a handle to a kernel object which was invalid -usually "
                     "because that handle has already been closed."},
        {0xC0000142, "EXCEPTION_DLL_Initialisation_Failure raised when DllMain() returns false (?)"},
        {0xC000008D, "FLOAT_DENORMAL_OPERAND One of the operands in a floating-point operation is too small to be "
                     "represented in a floating-point value."},
        {0xC000008E, "FLOAT_DIVIDE_BY_ZERO The thread tried to divide a floating-point value by zero."},
        {0xC000008F, "FLOAT_INEXACT_RESULT The accuracy of the last floating point operation is worse than usual as "
                     "it is impossible to represent in the float accurately,"},
        {0xC0000090, "FLOAT_INVALID_OPERATION Any other floating-point exception."},
        {0xC0000091, "FLOAT_OVERFLOW The result was too big to represent"},
        {0xC0000092, "FLOAT_STACK_CHECK A floating point stack overflowed or underflow. This related to the baroque "
                     "design of the floating point unit."},
        {0xC0000093, "FLT_UNDERFLOW The result was too small to represent"},
        {0xC000013A, "CONTROL_C_EXIT Lets the debugger know the user hit Ctrl-C. "},
        {0x80000003, "BREAKPOINT A breakpoint was encountered."},
        {0x80000004, "SINGLE_STEP The CPU has signalled that one instruction has been executed.Only of interest to "
                     "Debuggers"},
        {0, "No Error"},
        {0xC0000001, "UNKNOWN Error"},
    };
    for (const auto& c : cases) {
        // Names the code in a failure message; as the check is not fatal, one run reports all the
        // texts that differ.
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
        EXPECT_EQ(std::string(faultDescription(c.code)), c.text);
    }
}

// ---- the dispatch -------------------------------------------------------------

class Dispatch : public BarFixture {};

// Items 23 to 32 in order, on Windows XP (class 60), with English labels.
const struct SystemItem {
    // The number handed to dispatchMenu.
    int item;
    // The text expected in the entry list. It stays the same with English labels; only the tip
    // changes.
    const char* name;
    int shellIndex;  // -1: one of the program's own images
    // Read only when shellIndex is negative, otherwise -1.
    int ownImage;
    const char* englishTip;
} kSystemItems[] = {
    {23, "Arbeitsplatz", 15, -1, "My Computer"},
    {24, "Eigene Dateien", 126, -1, "My Documents"},
    {25, "Internet Explorer", 220, -1, "Internet Explorer"},
    {26, "Netzwerkumgebung", 17, -1, "Network Neighbourhood"},
    {27, "Systemsteuerung", 21, -1, "Control Panel"},
    {28, "Drucker", 16, -1, "Printers"},
    {29, "Papierkorb", 31, -1, "Recycle Bin"},
    {30, "Abmelden", -1, kImageLogoff, "Log off"},
    {31, "Neustart", -1, kImageRestart, "Restart"},
    {32, "Beenden", -1, kImageShutdown, "Shut down"},
};

// Each item stores its own name on the hovered slot and gives it its face
// and, with English labels, its English tool tip.
TEST_F(Dispatch, SystemEntryItemsStoreTheirOwnNameFaceAndTip)
{
    // Set before the first rebuild, because the shell icon indexes in the table are those for this
    // class. It ends with the test body, before TearDown runs.
    VersionClassForTest windowsXp(60);
    applySetting("Sprache", std::string("Englisch"));
    std::vector<std::string> expected;
    // The ten items go to slots 2, 4 and so on up to 20, so the bar must have a slot 20. The gaps
    // keep each entry apart from its neighbours.
    int slot = 2;
    for (const SystemItem& entry : kSystemItems) {
        SCOPED_TRACE(testing::Message() << "item " << entry.item << ", " << entry.name);
        appState.hoveredSlot = slot;
        dispatchMenu(entry.item);
        expected.push_back(std::to_string(slot));
        expected.push_back(entry.name);
        // Compares the whole list after each command, so damage to an earlier entry shows as well.
        // After two items it is "2", "Arbeitsplatz", "4", "Eigene Dateien".
        EXPECT_EQ(storedEntryLines(), expected);
        HICON icon = entry.shellIndex >= 0 ? shellIcon(entry.shellIndex) : ownIcon(entry.ownImage);
        EXPECT_EQ(slotPixels(slot), systemFace(icon));
        EXPECT_EQ(slotToolTip(slot), entry.englishTip);
        // An icon from shellIcon belongs to the test and is destroyed here; one from ownIcon
        // belongs to the program and must stay. A null icon means that the shell has none, and
        // systemFace then expects the plain colour.
        if (entry.shellIndex >= 0 && icon) {
            DestroyIcon(icon);
        }
        slot += 2;
    }
}

// What a command could change: the files, the slot buttons, the marks, the
// windows of the process, the slot the commands act on.
struct Observed {
    std::string settingsBytes, entriesBytes;
    // The times reveal a file that was written again with the same bytes, which comparing contents
    // would miss.
    FILETIME settingsWritten = {}, entriesWritten = {};
    // A rebuild makes new buttons, so a changed handle gives it away even if the bar looks the
    // same.
    HWND firstSlot = nullptr;
    // One state for each item number, with the number as index.
    std::vector<bool> marks;
    HWND dialog = nullptr;
    int hoveredSlot = 0;
    bool barShown = false;
    RECT bar = {};
};

// A file that cannot be queried gives a zero time, so one missing both before and after counts as
// unchanged.
FILETIME lastWrite(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// Only reads, so taking a snapshot does not itself alter what the next one is compared with.
Observed observe(const std::string& profile)
{
    Observed now;
    readWholeFile(profile + "ornisettings.ini", now.settingsBytes);
    readWholeFile(profile + "icons.orni", now.entriesBytes);
    now.settingsWritten = lastWrite(profile + "ornisettings.ini");
    now.entriesWritten = lastWrite(profile + "icons.orni");
    now.firstSlot = gadgetHandle(kFirstSlotGadget);
    // Starts at 0 and includes the last item, so numbers without a menu line are asked for too,
    // and both snapshots have the same length.
    for (int item = 0; item <= kItemDownloadPage; ++item) {
        now.marks.push_back(menuItemState(kPopupMenu, item));
    }
    now.dialog = windowHandle(kTransparencyWindow);
    now.hoveredSlot = appState.hoveredSlot;
    now.barShown = appState.barShown;
    GetWindowRect(windowHandle(kBarWindow), &now.bar);
    return now;
}

// None of the checks is fatal, so a command that does several things shows all of them in one
// failure.
void expectSame(const Observed& before, const Observed& after)
{
    EXPECT_EQ(after.settingsBytes, before.settingsBytes);
    EXPECT_EQ(CompareFileTime(&after.settingsWritten, &before.settingsWritten), 0) << "the settings file was written";
    EXPECT_EQ(after.entriesBytes, before.entriesBytes);
    EXPECT_EQ(CompareFileTime(&after.entriesWritten, &before.entriesWritten), 0) << "the entry list was written";
    EXPECT_EQ(after.firstSlot, before.firstSlot) << "the bar was rebuilt";
    EXPECT_EQ(after.marks, before.marks);
    EXPECT_EQ(after.dialog, before.dialog);
    EXPECT_EQ(after.hoveredSlot, before.hoveredSlot);
    EXPECT_EQ(after.barShown, before.barShown);
    EXPECT_TRUE(EqualRect(&after.bar, &before.bar)) << "the bar moved";
}

TEST_F(Dispatch, InformationLinesAndUnusedNumbersDoNothing)
{
    // An entry and a setting are stored so that both files exist, and the hovered slot is the one
    // in use: a command that acted on it would have something to change.
    storeEntry(3, "Papierkorb");
    applySetting("textur", 4);
    appState.hoveredSlot = 3;
    const int nothing[] = {14, 20, 21, 22, 33, 35, 36, 37, 38, 39, 42, 44, 45, 46, 47, 48, 49};
    // Times of last write move in steps the file system can see.
    Sleep(50);
    const Observed before = observe(profile);
    // Without these, two files that could not be read would compare as equal and the test would
    // prove nothing.
    ASSERT_FALSE(before.settingsBytes.empty());
    ASSERT_FALSE(before.entriesBytes.empty());
    for (int item : nothing) {
        SCOPED_TRACE(testing::Message() << "item " << item);
        dispatchMenu(item);
        // The condition never holds, so this pumps for about 20 ms and gives a delayed effect time
        // to appear; the false result is expected.
        pumpUntil([] { return false; }, 20);
        // The first snapshot serves for all the items, so a lasting change made by one is reported
        // for those after it as well.
        expectSame(before, observe(profile));
    }
}

// A value other than 0 or 1 leaves the bar in the band it is in, on top or not.
TEST_F(Dispatch, StickyNeitherZeroNorOneKeepsTheCurrentBand)
{
    // The handle is taken once, so the test relies on the rebuilds in applySetting keeping the bar
    // window itself and replacing only what is in it.
    HWND bar = windowHandle(kBarWindow);
    auto onTop = [bar] { return (GetWindowLongA(bar, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    ASSERT_FALSE(onTop());
    // Each value is tried from both sides: off stays off, 1 puts the bar on top, on stays on, and
    // 0 takes it down again so that the next value starts from the same state.
    for (const char* other : {"2", "-1"}) {
        SCOPED_TRACE(other);
        applySetting("sticky", std::string(other));
        EXPECT_FALSE(onTop()) << "joined the topmost band";
        applySetting("sticky", 1);
        // Fatal, because "still on top" means nothing if the bar never got there.
        ASSERT_TRUE(onTop());
        applySetting("sticky", std::string(other));
        EXPECT_TRUE(onTop()) << "left the topmost band";
        applySetting("sticky", 0);
        ASSERT_FALSE(onTop());
    }
}

}  // namespace
