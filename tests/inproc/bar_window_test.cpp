// How the bar window comes and how it is rebuilt, as the window messages
// show it: it appears once, already in its final form, and a rebuild paints
// the new buttons in one go after the last one is made, never one by one.
#include <windows.h>

#include <string>
#include <vector>

#include "bar/bar_window.h"
#include "core/event_loop.h"
#include "platform/platform.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "tests/inproc/bar_fixture.h"

namespace {

// A snapshot taken when the message arrives, because style and place may have changed by the time
// a test looks. A message of 0 marks a style change that does not count; it matches none of the
// checks.
struct Seen {
    UINT message;
    HWND window;
    UINT flags;       // of a position change
    LONG_PTR exStyle; // the window's extended style at that moment
    RECT place;
};
std::vector<Seen> seen;

std::string classOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The hook runs before the window procedure gets the message. lParam may be read only when code is
// HC_ACTION, so that test comes first, and every call is passed on to the next hook.
LRESULT CALLBACK recordMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && (sent->message == WM_WINDOWPOSCHANGED || sent->message == WM_STYLECHANGED ||
                              sent->message == WM_CREATE || sent->message == WM_PAINT)) {
        Seen entry{sent->message, sent->hwnd, 0, GetWindowLongPtrA(sent->hwnd, GWL_EXSTYLE), RECT{}};
        if (sent->message == WM_WINDOWPOSCHANGED) {
            entry.flags = reinterpret_cast<const WINDOWPOS*>(sent->lParam)->flags;
        }
        if (sent->message == WM_STYLECHANGED && sent->wParam != static_cast<WPARAM>(GWL_EXSTYLE)) {
            entry.message = 0;  // only changes of the extended style count
        }
        GetWindowRect(sent->hwnd, &entry.place);
        seen.push_back(entry);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs work with every message sent to this thread's windows recorded.
void recordWhile(void (*work)())
{
    seen.clear();
    // Covers this thread alone, so the windows under test must belong to it. The hook goes as soon
    // as work returns, and later queries add nothing to the record.
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, recordMessage, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    work();
    UnhookWindowsHookEx(hook);
}

// Asked after the recording, so a window destroyed meanwhile has no class name left and does not
// count.
bool isBar(HWND window)
{
    return !GetParent(window) && classOf(window) == "OrniloBar";
}

// Slot buttons have consecutive ids from kFirstSlotGadget; with 5 slots, offsets 0 to 4 pass. The
// count is read now, so it is that of the finished rebuild.
bool isSlotButton(HWND window)
{
    int id = GetDlgCtrlID(window);
    return GetParent(window) == windowHandle(kBarWindow) && id >= kFirstSlotGadget &&
           id < kFirstSlotGadget + appState.slotCount;
}

class BarWindowForm : public BarFixture {};

TEST_F(BarWindowForm, AppearsOnceAsTheParkedLayeredToolWindowThatAcceptsDrops)
{
    // The fixture has already opened a bar, so that one is closed and its remaining messages are
    // handled first; the recording then holds a complete opening from creation on.
    closeWindow(kBarWindow);
    pumpUntil([] { return true; });
    recordWhile([] {
        openBarWindow();
        reloadBar();
        pumpUntil([] { return true; });
    });
    int shown = 0;
    const LONG_PTR finalForm = WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES | WS_EX_LAYERED;
    const int width = screenWidth();
    for (const Seen& entry : seen) {
        if (!isBar(entry.window)) {
            continue;
        }
        // Style changes before the first showing are allowed, since the form is still being put
        // together; from then on any change of the extended style fails.
        if (shown > 0) {
            EXPECT_NE(entry.message, static_cast<UINT>(WM_STYLECHANGED)) << "restyled after it was shown";
        }
        if (entry.message != WM_WINDOWPOSCHANGED) {
            continue;
        }
        EXPECT_FALSE(entry.flags & SWP_HIDEWINDOW) << "hidden again";
        if (entry.flags & SWP_SHOWWINDOW) {
            ++shown;
            // Masking first demands all three bits but lets others be set as well.
            EXPECT_EQ(entry.exStyle & finalForm, finalForm) << "shown before it was a layered tool window";
            // Parked, the window keeps its full width and lies mostly beyond the right edge: on a
            // screen of 1000 pixels with an arrow of 20 it would run from 980 to 1980.
            EXPECT_EQ(entry.place.left, width - kArrowWidth);
            EXPECT_EQ(entry.place.top, 0);
            EXPECT_EQ(entry.place.right - entry.place.left, width);
            EXPECT_EQ(entry.place.bottom - entry.place.top, kBarHeight);
        }
    }
    EXPECT_EQ(shown, 1);
    HWND bar = windowHandle(kBarWindow);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(GetWindowLongPtrA(bar, GWL_EXSTYLE) & finalForm, finalForm);
    EXPECT_TRUE(GetWindowLongPtrA(bar, GWL_STYLE) & WS_CLIPCHILDREN);
}

TEST_F(BarWindowForm, RebuildPaintsTheNewButtonsOnlyAfterTheLastIsMadeAndEachOnce)
{
    storeEntry(0, "Papierkorb");
    storeEntry(3, ownExecutable());
    // This unrecorded rebuild puts the stored entries on the bar, so the recorded one replaces a
    // bar that is already complete.
    reloadBar();
    pumpUntil([] { return true; });
    recordWhile([] {
        reloadBar();
        pumpUntil([] { return true; });
    });
    size_t lastCreated = 0;
    // One past the last index stands for "no paint seen". It passes the order check below, and the
    // count of paints for each slot then reports the missing paint.
    size_t firstPaint = seen.size();
    std::vector<int> paints(appState.slotCount, 0);
    for (size_t n = 0; n < seen.size(); ++n) {
        if (!IsWindow(seen[n].window) || !isSlotButton(seen[n].window)) {
            continue;  // the old buttons are gone
        }
        if (seen[n].message == WM_CREATE) {
            lastCreated = n;
        }
        if (seen[n].message == WM_PAINT) {
            firstPaint = firstPaint < n ? firstPaint : n;
            ++paints[GetDlgCtrlID(seen[n].window) - kFirstSlotGadget];
        }
    }
    // Index 0 doubles as "none found", so the last creation must have at least one recorded
    // message ahead of it.
    ASSERT_GT(lastCreated, 0u) << "no button was made";
    EXPECT_GT(firstPaint, lastCreated) << "a button was painted while others were still being made";
    for (int slot = 0; slot < appState.slotCount; ++slot) {
        EXPECT_EQ(paints[slot], 1) << "slot " << slot;
    }
    // Shows that the rebuilt buttons carry their entries: a face that is more than the bare
    // colour, and the program's path as tip.
    EXPECT_NE(slotPixels(0), plainBackground());
    EXPECT_EQ(slotToolTip(3), ownExecutable());
}

}  // namespace
