// The tests' own way to the Unix side: a shell started through drive Z:.
// Wine hands back no handles for a Unix program, only what was on its
// stack, and a helper that closed them closed whatever handle of the test
// had that value: once the bar's process handle, so that its exit could
// not be waited for, and a registry key whose value then stayed changed.
#include <windows.h>

#include <vector>

#include "tests/wine/harness.h"
#include "tests/wine/unix_files.h"

using namespace harness;

namespace {

// The low handle values, where the stale one lies, are taken by events
// marked inheritable: a closed one whose value is then taken again by a
// new handle (as soon happens) has lost the mark.
TEST(UnixCommands, LeaveTheTestsOwnHandlesOpen)
{
    std::vector<HANDLE> events;
    for (int n = 0; n < 256; ++n) {
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        ASSERT_TRUE(SetHandleInformation(event, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
        events.push_back(event);
    }
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(runUnix("true"));
        ASSERT_TRUE(xdotool("getmouselocation"));
    }
    for (HANDLE event : events) {
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(event, &flags) && (flags & HANDLE_FLAG_INHERIT))
            << "handle " << event << " was closed by a Unix command";
    }
    for (HANDLE event : events) CloseHandle(event);
}

}  // namespace
