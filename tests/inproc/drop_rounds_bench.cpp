// Figures, not a test (disabled in the suite; tools/bench-launcher.sh runs
// it): memory, GDI objects, icons and windows before and after 1,000 rounds
// of dropping a program on a slot and removing it again, as the menu does.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "actions/drop.h"
#include "actions/system_entries.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "tests/inproc/bar_fixture.h"
#include "tests/inproc/object_counts.h"

namespace {

class DropRoundsBench : public BarFixture {};

TEST_F(DropRoundsBench, DISABLED_ThousandDropAndRemoveRounds)
{
    for (int k = 1; k <= 5; ++k) {
        storeEntry(k, ownExecutable());
    }
    reloadBar();
    auto round = [] {
        appState.pendingDropPath = ownExecutable();
        applyDrop(0);
        appState.pendingDropPath.clear();
        appState.hoveredSlot = 0;
        removeHoveredEntry();
        reloadBar();
        pumpUntil([] { return true; });
    };
    round();
    ObjectCounts before = countObjects();
    DWORD start = GetTickCount();
    const int rounds = 1000;
    for (int n = 0; n < rounds; ++n) {
        round();
    }
    DWORD spent = GetTickCount() - start;
    std::printf("\n%d drop-and-remove rounds at %d px with 5 other entries (%.1f ms per round):\n", rounds,
                screenWidth(), static_cast<double>(spent) / rounds);
    ObjectCounts after = countObjects();
    std::printf("  private memory  %8lu KB -> %8lu KB\n", static_cast<unsigned long>(before.pagefileBytes / 1024),
                static_cast<unsigned long>(after.pagefileBytes / 1024));
    std::printf("  GDI objects     %8d    -> %8d\n", before.gdiObjects, after.gdiObjects);
    std::printf("  icons           %8d    -> %8d\n", before.icons, after.icons);
    std::printf("  windows         %8d    -> %8d\n", before.windows, after.windows);
}

}  // namespace
