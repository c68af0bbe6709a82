// Events raised while a modal loop (a menu, a message box) dispatches many
// messages wait for the event wait: none is lost and the order holds.
#include <windows.h>

#include <vector>

#include "records/objects.h"
#include "platform/platform.h"
#include "tests/inproc/bar_fixture.h"

namespace {

class EventQueue : public BarFixture {};

TEST_F(EventQueue, EveryEventRaisedBeforeTheWaitComesOutInOrder)
{
    HWND bar = windowHandle(kBarWindow);
    HWND arrow = gadgetHandle(kArrowGadget);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(arrow, nullptr);
    // Far more than any fixed queue would hold: menu choices, clicks and
    // close requests in turn, each dispatched before any is taken.
    const int raised = 300;
    std::vector<Event> expected;
    for (int k = 0; k < raised; ++k) {
        switch (k % 3) {
        case 0:
            SendMessageA(bar, WM_COMMAND, MAKEWPARAM(k % 53, 0), 0);
            expected.push_back(Event{kEventMenu, k % 53, kBarWindow, 0});
            break;
        case 1:
            SendMessageA(bar, WM_COMMAND, MAKEWPARAM(kArrowGadget, BN_CLICKED), reinterpret_cast<LPARAM>(arrow));
            expected.push_back(Event{kEventGadget, kArrowGadget, kBarWindow, 0});
            break;
        default:
            SendMessageA(bar, WM_CLOSE, 0, 0);
            expected.push_back(Event{kEventCloseWindow, 0, kBarWindow, 0});
            break;
        }
    }
    for (int k = 0; k < raised; ++k) {
        Event event = waitEvent();
        ASSERT_EQ(event.kind, expected[k].kind) << "event " << k;
        ASSERT_EQ(event.number, expected[k].number) << "event " << k;
        ASSERT_EQ(event.window, expected[k].window) << "event " << k;
    }
    // Then the queue is empty: the next turn is the next message itself.
    const UINT marker = WM_APP + 7;
    ASSERT_TRUE(PostMessageA(bar, marker, 0, 0));
    Event next = waitEvent();
    EXPECT_EQ(next.kind, static_cast<int>(marker));
    // And it works again after being drained.
    SendMessageA(bar, WM_COMMAND, MAKEWPARAM(kItemSticky, 0), 0);
    next = waitEvent();
    EXPECT_EQ(next.kind, kEventMenu);
    EXPECT_EQ(next.number, kItemSticky);
}

}  // namespace
