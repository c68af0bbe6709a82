// Every slot button carries the text of its tool tip as its window text,
// which the system's accessibility layer gives a screen reader as the
// button's name: read from outside after each way a slot's entry changes,
// and once through the accessibility interface itself.
#include "tests/wine/launcher_helpers.h"

#include <oleacc.h>

#include <cstdio>
#include <map>

using namespace harness;

namespace {

const int kArrow = 11;
const int kFirstSlot = 100;
const int kItemEnglish = 41;
const char kPlacePrinterKeys[] = "Down Down Right Down Down Down Down Down Return";  // Drucker
const char kRemoveThisKeys[] = "Down Down Down Right Down Return";

// Called only while the bar is at rest: its buttons are not being replaced.
void expectNamesAreToolTips(const Program& program, HWND bar, const std::map<int, std::string>& tips,
                            const char* step)
{
    int slots = 0;
    for (int k = 0; HWND button = GetDlgItem(bar, kFirstSlot + k); ++k, ++slots) {
        std::string tip;
        bool hasTip = program.toolTip(button, tip);
        auto expected = tips.find(k);
        if (expected == tips.end()) {
            EXPECT_FALSE(hasTip) << step << ": empty slot " << k << " has the tool tip " << tip;
            EXPECT_EQ(windowText(button), "") << step << ": the name of empty slot " << k;
            continue;
        }
        EXPECT_TRUE(hasTip) << step << ": slot " << k << " has no tool tip";
        EXPECT_EQ(tip, expected->second) << step << ": the tool tip of slot " << k;
        EXPECT_EQ(windowText(button), tip) << step << ": the name of slot " << k;
    }
    EXPECT_EQ(slots, 23) << step;
    // The label table has no text for showing or hiding the bar.
    EXPECT_EQ(windowText(GetDlgItem(bar, kArrow)), "") << step << ": the name of the arrow";
}

// The name the accessibility layer gives the window, as a screen reader
// asks for it; "<none>" when it gives none.
std::string accessibleName(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object))) ||
        !object)
        return "<no accessible object>";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    HRESULT result = object->get_accName(self, &name);
    object->Release();
    char ansi[2048] = "<none>";
    if (result == S_OK && name) {
        WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr);
        SysFreeString(name);
    }
    // What a screen reader would say, in the test's output.
    std::printf("[ a11y name] button %d: %s\n", GetDlgCtrlID(window), ansi);
    return ansi;
}

class ComApartment {
public:
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
};

class SlotNames : public OrniloTest {};

TEST_F(SlotNames, EverySlotIsNamedByItsToolTipAfterAStartADropASystemEntryARemovalAndALanguageChange)
{
    ComApartment com;
    TempFolder files("Ornilo Namen");
    const std::string calculator = placeRecorder(files.path(), "Rechner.exe");
    const std::string editor = placeRecorder(files.path(), "Editor.exe");
    const std::string folder = files.path() + "Briefe";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::vector<std::pair<std::string, std::string>> entries = {
        {"0", calculator}, {"1", "Papierkorb"}, {"2", folder}, {"3", "Internet Explorer"}};
    writeEntries(entries);
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    std::map<int, std::string> tips = {{0, calculator}, {1, "Papierkorb"}, {2, folder}, {3, "Internet Explorer"}};
    expectNamesAreToolTips(program, bar, tips, "start");
    EXPECT_EQ(accessibleName(GetDlgItem(bar, kFirstSlot + 0)), calculator);
    EXPECT_EQ(accessibleName(GetDlgItem(bar, kFirstSlot + 1)), "Papierkorb");
    EXPECT_EQ(accessibleName(GetDlgItem(bar, kFirstSlot + 4)), "<none>") << "an empty slot";

    ASSERT_TRUE(slideIn(bar));
    POINT five = slotCentre(bar, 5);
    ASSERT_EQ(dropFiles(five.x, five.y, {editor}), "ok");
    entries.push_back({"5", editor});
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(entries); }, 5000));
    tips[5] = editor;
    expectNamesAreToolTips(program, bar, tips, "drop");

    POINT six = slotCentre(bar, 6);
    ASSERT_TRUE(chooseFromMenu(program, six.x, six.y, kPlacePrinterKeys, false));
    entries.push_back({"6", "Drucker"});
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(entries); }, 5000));
    tips[6] = "Drucker";
    expectNamesAreToolTips(program, bar, tips, "system entry");

    POINT zero = slotCentre(bar, 0);
    HWND slotBefore = GetDlgItem(bar, kFirstSlot);
    ASSERT_TRUE(chooseFromMenu(program, zero.x, zero.y, kRemoveThisKeys, false));
    ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr);
    entries.erase(entries.begin());
    EXPECT_EQ(entryLines(), entryLinesOf(entries));
    tips.erase(0);
    expectNamesAreToolTips(program, bar, tips, "removal");

    ASSERT_TRUE(chooseRebuildingItem(bar, kItemEnglish));
    tips[1] = "Recycle Bin";
    tips[6] = "Printers";
    expectNamesAreToolTips(program, bar, tips, "English");
    EXPECT_EQ(accessibleName(GetDlgItem(bar, kFirstSlot + 1)), "Recycle Bin");
    EXPECT_EQ(accessibleName(GetDlgItem(bar, kFirstSlot + 6)), "Printers");
}

}  // namespace
