// A bar that reloads for weeks must not grow: faces, icons and buttons made
// for one reload are given back before the next.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "core/app_state.h"
#include "core/event_loop.h"
#include "core/objects.h"
#include "tests/inproc/bar_fixture.h"

namespace {

SIZE_T privateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

class Reload : public BarFixture {};

TEST_F(Reload, HundredsOfReloadsUseNoMoreMemory)
{
    storeEntry(0, ownExecutable());
    storeEntry(1, "Papierkorb");
    storeEntry(2, "Neustart");
    storeEntry(3, "C:\\nowhere\\gone.exe");
    storeEntry(4, "C:\\windows");
    for (int n = 0; n < 40; ++n) {
        reloadBar();
    }
    SIZE_T before = privateBytes();
    const int reloads = 400;
    for (int n = 0; n < reloads; ++n) {
        reloadBar();
        if (n % 50 == 0) {
            pumpUntil([] { return true; });
        }
    }
    SIZE_T after = privateBytes();
    std::printf("memory after %d more reloads: %+ld KB\n", reloads, static_cast<long>(after - before) / 1024);
    // Leaking one 40 x 40 face or one icon per reload would cost several MB here.
    EXPECT_LT(after, before + 1024 * 1024) << "grew by " << (after - before) / 1024 << " KB";
    EXPECT_NE(slotPixels(1), plainBackground()) << "faces are still drawn";
    EXPECT_EQ(slotToolTip(4), "C:\\windows");
}

}  // namespace
