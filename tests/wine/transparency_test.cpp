// The transparency dialog of the running program, read and driven from
// outside: its frame and place, the slider's start, real drags and keys,
// and how it lives beside the bar.
#include "tests/wine/harness.h"

#include <commctrl.h>

#include <memory>

#include "store/file_io.h"

using namespace harness;

namespace {

const char kDialogClass[] = "OrniloDialog";
const char kTitle[] = "Transparenz";
// The least opacity the bar is given, whatever the slider says.
const int kAlphaFloor = 25;

int appliedAlpha(int position)
{
    return 255 - position < kAlphaFloor ? kAlphaFloor : 255 - position;
}

std::string settingsBytes()
{
    std::string bytes;
    readWholeFile(settingsFile(), bytes);
    return bytes;
}

// The program started on a settings file of the test's choosing, and its
// dialog once opened with menu item 1.
class WithDialog : public ProgramTest {
protected:
    HWND open()
    {
        HWND before = program_->window(kDialogClass, kTitle);
        PostMessageA(bar_, WM_COMMAND, 1, 0);
        HWND dialog = nullptr;
        // The dialog shows before its slider is made.
        waitUntil([&] {
            dialog = program_->window(kDialogClass, kTitle);
            return dialog && dialog != before && GetDlgItem(dialog, 8);
        }, 5000);
        EXPECT_NE(dialog, nullptr) << "no dialog after menu item 1";
        slider_ = dialog ? GetDlgItem(dialog, 8) : nullptr;
        EXPECT_NE(slider_, nullptr) << "no gadget 8 in the dialog";
        // The program puts its keyboard focus on the slider itself.
        if (dialog && slider_) EXPECT_TRUE(giveKeyboardTo(dialog, slider_)) << "the slider has no keyboard focus";
        return dialog;
    }
    void dragThumbTo(int x, bool release) { dragSliderThumb(*program_, slider_, x, release); }

    HWND slider_ = nullptr;
};

class TransparencyDialog : public WithDialog {};

// Outer corner at (screen width - 168, 40) at either edge; client 160 x 50;
// caption, system menu and close box only; the slider starts at the stored
// value without storing anything.
TEST_F(TransparencyDialog, FrameAndPlaceAtEitherEdgeAndTheSliderStartsAtTheStoredValue)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    for (const char* position : {"0", "1"}) {
        SCOPED_TRACE(std::string("position = ") + position);
        endStrayPrograms();
        start({{"transparenz", "100"}, {"position", position}});
        EXPECT_EQ(barAlpha(bar_), 155);
        WriteWatch settingsWrites(settingsFile());
        HWND dialog = open();
        ASSERT_NE(dialog, nullptr);

        RECT outer{}, client{};
        GetWindowRect(dialog, &outer);
        GetClientRect(dialog, &client);
        EXPECT_EQ(outer.left, width - 168);
        EXPECT_EQ(outer.top, 40);
        EXPECT_EQ(client.right, 160);
        EXPECT_EQ(client.bottom, 50);
        LONG style = GetWindowLongA(dialog, GWL_STYLE);
        EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_POPUP | WS_CHILD));
        LONG exStyle = GetWindowLongA(dialog, GWL_EXSTYLE);
        EXPECT_FALSE(exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW));

        ASSERT_NE(slider_, nullptr);
        EXPECT_EQ(className(slider_), "msctls_trackbar32");
        RECT place{};
        GetWindowRect(slider_, &place);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, 20);
        EXPECT_EQ(place.top, 20);
        EXPECT_EQ(place.right - place.left, 120);
        EXPECT_EQ(place.bottom - place.top, 20);
        EXPECT_FALSE(GetWindowLongA(slider_, GWL_STYLE) & TBS_VERT);
        DWORD_PTR low = 1, high = 0;
        SendMessageTimeoutA(slider_, TBM_GETRANGEMIN, 0, 0, SMTO_ABORTIFHUNG, 2000, &low);
        SendMessageTimeoutA(slider_, TBM_GETRANGEMAX, 0, 0, SMTO_ABORTIFHUNG, 2000, &high);
        EXPECT_EQ(low, 0u);
        EXPECT_EQ(high, 255u);
        EXPECT_EQ(sliderPosition(slider_), 100);

        // Nothing reported, nothing stored, the bar as it was. A command
        // that writes no setting ("remove all" with no entries) is handled
        // after anything the opening raised; its rebuild leaves the dialog
        // alone.
        ASSERT_TRUE(chooseRebuildingItem(bar_, 12));
        EXPECT_FALSE(settingsWrites.written()) << "opening the dialog wrote the settings file";
        EXPECT_FALSE(fileExists(settingsTemporaryFile()));
        EXPECT_EQ(barAlpha(bar_), 155);
        EXPECT_EQ(program_->window(kDialogClass, kTitle), dialog);
        EXPECT_EQ(GetDlgItem(dialog, 8), slider_);
        EXPECT_EQ(sliderPosition(slider_), 100);
    }
}

TEST_F(TransparencyDialog, RealDragToEitherEndSetsTheBarWhileDraggingAndStores)
{
    ASSERT_NO_FATAL_FAILURE(start({{"transparenz", "100"}}));
    HWND dialog = open();
    ASSERT_NE(slider_, nullptr);
    RECT track{};
    GetWindowRect(slider_, &track);

    dragThumbTo(track.right + 40, false);
    // The bar reaches its floor from 230 on, before the thumb reaches the
    // end: the stored value tells when the last step is handled.
    EXPECT_TRUE(waitUntil([&] { return settingValue("transparenz") == "255"; }, 5000))
        << "not stored while the button is still down: " << settingValue("transparenz");
    EXPECT_EQ(barAlpha(bar_), kAlphaFloor);
    EXPECT_EQ(sliderPosition(slider_), 255);
    xdotool("mouseup 1");

    dragThumbTo(track.left - 40, true);
    EXPECT_TRUE(waitUntil([&] { return barAlpha(bar_) == 255; }, 5000)) << "alpha " << int(barAlpha(bar_));
    EXPECT_TRUE(waitUntil([&] { return settingValue("transparenz") == "0"; }, 5000))
        << settingValue("transparenz");
    EXPECT_EQ(sliderPosition(slider_), 0);
    EXPECT_NE(program_->window(kDialogClass, kTitle), nullptr);
    EXPECT_EQ(program_->window(kDialogClass, kTitle), dialog);
}

// Each key is one notification: the bar follows and the value is stored.
TEST_F(TransparencyDialog, KeysMoveTheSlider)
{
    ASSERT_NO_FATAL_FAILURE(start({{"transparenz", "100"}}));
    ASSERT_NE(open(), nullptr);
    const struct {
        const char* key;
        int position;
    } steps[] = {{"Right", 101}, {"End", 255}, {"Left", 254}, {"Home", 0}, {"Next", 51}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        xdotool(std::string("key ") + step.key);
        EXPECT_TRUE(waitUntil([&] { return sliderPosition(slider_) == step.position; }, 5000))
            << "position " << sliderPosition(slider_);
        EXPECT_TRUE(waitUntil([&] { return barAlpha(bar_) == appliedAlpha(step.position); }, 5000))
            << "alpha " << int(barAlpha(bar_));
        EXPECT_TRUE(waitUntil([&] { return settingValue("transparenz") == std::to_string(step.position); }, 5000))
            << settingValue("transparenz");
    }
}

// The middle of the dialog's close box, found by asking the dialog.
POINT closeBox(HWND dialog)
{
    RECT outer{};
    GetWindowRect(dialog, &outer);
    POINT found{-1, -1};
    int first = -1, last = -1;
    for (int y = outer.top; y < outer.top + 40 && first < 0; ++y) {
        for (int x = outer.left; x < outer.right; ++x) {
            DWORD_PTR hit = 0;
            SendMessageTimeoutA(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
            if (hit == HTCLOSE) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0) found = POINT{(first + last) / 2, y + 4};
    }
    return found;
}

// Item 1 again gives one fresh dialog at the same place; its close box
// closes only the dialog, and the bar goes on answering commands.
TEST_F(TransparencyDialog, SecondOpenGivesOneFreshDialogAndTheCloseBoxClosesOnlyIt)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    HWND first = open();
    ASSERT_NE(first, nullptr);
    RECT firstPlace{};
    GetWindowRect(first, &firstPlace);
    HWND second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first)) << "the first dialog is still there";
    int dialogs = 0;
    for (HWND w = FindWindowExA(nullptr, nullptr, kDialogClass, nullptr); w;
         w = FindWindowExA(nullptr, w, kDialogClass, nullptr))
        dialogs += IsWindowVisible(w) ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    RECT secondPlace{};
    GetWindowRect(second, &secondPlace);
    EXPECT_TRUE(EqualRect(&firstPlace, &secondPlace));

    POINT box = closeBox(second);
    ASSERT_GE(box.x, 0) << "no close box on the caption";
    clickAt(box.x, box.y);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(second); }, 5000)) << "the dialog stayed open";
    EXPECT_TRUE(program_->running());
    EXPECT_EQ(program_->bar(), bar_);
    std::string before = settingValue("sticky");
    PostMessageA(bar_, WM_COMMAND, 17, 0);
    EXPECT_TRUE(waitUntil([&] { return settingValue("sticky") == "1"; }, 5000)) << "sticky " << before;
}

// The slider's right end is stored as it is, but the bar keeps the least
// opacity, while the dialog is open, after it is closed and at the next
// start, and a right click on it still opens the menu.
TEST_F(TransparencyDialog, RightEndKeepsTheBarVisibleAndClickable)
{
    ASSERT_NO_FATAL_FAILURE(start({{"transparenz", "100"}}));
    HWND dialog = open();
    ASSERT_NE(dialog, nullptr);
    xdotool("key End");
    EXPECT_TRUE(waitUntil([&] { return settingValue("transparenz") == "255"; }, 5000)) << settingValue("transparenz");
    POINT box = closeBox(dialog);
    ASSERT_GE(box.x, 0) << "no close box on the caption";
    clickAt(box.x, box.y);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, 5000)) << "the dialog stayed open";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "dialog closed" : "next start");
        if (run == 1) {
            program_.reset();
            program_.reset(new Program());
            bar_ = program_->waitForBar();
            ASSERT_NE(bar_, nullptr);
        }
        EXPECT_EQ(barAlpha(bar_), kAlphaFloor);
        RECT arrow{};
        GetWindowRect(GetDlgItem(bar_, 11), &arrow);
        clickAt((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2, 3);
        EXPECT_TRUE(waitUntil([&] { return program_->openMenu() != nullptr; }, 5000)) << "no menu";
        xdotool("key Escape");
        EXPECT_TRUE(waitUntil([&] { return program_->openMenu() == nullptr; }, 5000));
        EXPECT_EQ(settingValue("transparenz"), "255");
    }
}

// A right click on the dialog's client area or on its slider opens the
// popup menu, as anywhere over the program's windows.
TEST_F(TransparencyDialog, RightClickOnTheDialogOrItsSliderOpensTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    HWND dialog = open();
    ASSERT_NE(dialog, nullptr);
    RECT slider{};
    GetWindowRect(slider_, &slider);
    POINT client{80, 8};
    ClientToScreen(dialog, &client);
    const POINT places[] = {{(slider.left + slider.right) / 2, slider.bottom - 3}, {client.x, client.y}};
    for (const POINT& place : places) {
        SCOPED_TRACE(std::to_string(place.x) + ", " + std::to_string(place.y));
        clickAt(place.x, place.y, 3);
        EXPECT_TRUE(waitUntil([&] { return program_->openMenu() != nullptr; }, 5000)) << "no menu";
        xdotool("key Escape");
        EXPECT_TRUE(waitUntil([&] { return program_->openMenu() == nullptr; }, 5000));
    }
    EXPECT_EQ(settingValue("transparenz"), "0") << "a right click is no slider step";

    // And on the bar while the dialog is the active window.
    RECT outer{}, arrow{};
    GetWindowRect(dialog, &outer);
    clickAt((outer.left + outer.right) / 2, outer.top + 8);  // its caption
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == dialog; }, 5000)) << "the dialog is not active";
    GetWindowRect(GetDlgItem(bar_, 11), &arrow);
    clickAt((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2, 3);
    EXPECT_TRUE(waitUntil([&] { return program_->openMenu() != nullptr; }, 5000)) << "no menu from the bar";
    xdotool("key Escape");
    EXPECT_TRUE(waitUntil([&] { return program_->openMenu() == nullptr; }, 5000));
}

// Another program holding the settings file open, or the file write-
// protected: each key still moves the bar; the held file still gets the
// value, the write-protected one stays as it is.
TEST_F(TransparencyDialog, HeldOrWriteProtectedSettingsFile)
{
    ASSERT_NO_FATAL_FAILURE(start({{"transparenz", "100"}}));
    ASSERT_NE(open(), nullptr);
    HANDLE reader = CreateFileA(settingsFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    for (int position : {101, 102, 103}) {
        xdotool("key Right");
        EXPECT_TRUE(waitUntil([&] { return barAlpha(bar_) == 255 - position; }, 5000)) << position;
        EXPECT_TRUE(waitUntil([&] { return settingValue("transparenz") == std::to_string(position); }, 5000))
            << settingValue("transparenz");
    }
    CloseHandle(reader);
    // The value shows in the file a moment before the temporary file goes,
    // and a key's release may write the same value once more: the file is
    // made read-only once it has seen no write for half a second (a write
    // replacing it then would take the attribute away).
    EXPECT_TRUE(waitUntil([] {
        WriteWatch watch(settingsFile());
        Sleep(500);
        return !watch.written() && !fileExists(settingsTemporaryFile());
    }, 10000)) << "the settings file was still being written";

    std::string stored = settingsBytes();
    ASSERT_TRUE(SetFileAttributesA(settingsFile().c_str(), FILE_ATTRIBUTE_READONLY));
    for (int position : {104, 105}) {
        xdotool("key Right");
        EXPECT_TRUE(waitUntil([&] { return barAlpha(bar_) == 255 - position; }, 5000)) << position;
    }
    xdotool("key End");
    EXPECT_TRUE(waitUntil([&] { return barAlpha(bar_) == kAlphaFloor; }, 5000));
    // Handled after the last key: its write is over by then.
    ASSERT_TRUE(chooseRebuildingItem(bar_, 16));
    EXPECT_EQ(settingsBytes(), stored);
    EXPECT_FALSE(fileExists(settingsTemporaryFile()));
    EXPECT_TRUE(GetFileAttributesA(settingsFile().c_str()) & FILE_ATTRIBUTE_READONLY) << "the file was replaced";
    SetFileAttributesA(settingsFile().c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
