// Figures, not a test (disabled in the suite; tools/bench-launcher.sh runs
// it): memory, GDI objects, icons and windows before and after 1,000 rounds
// of dropping a program on a slot and removing it again, as the menu does;
// then the same rounds part by part, to show where memory goes.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "actions/drop.h"
#include "actions/system_entries.h"
#include "bar/slide.h"
#include "store/entry_list.h"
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
    static const int rounds = 1000;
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

    // Each part alone, 300 times after 50 unmeasured: private bytes added
    // per time. Wine's heap grows in steps, so a few bytes per time is noise.
    static const int times = 300;
    auto growth = [](const std::function<void()>& work) {
        for (int n = 0; n < 50; ++n) work();
        SIZE_T start = countObjects().pagefileBytes;
        for (int n = 0; n < times; ++n) work();
        return (static_cast<double>(countObjects().pagefileBytes) - static_cast<double>(start)) / times;
    };
    const std::string program = ownExecutable();
    const std::pair<const char*, std::function<void()>> parts[] = {
        {"the whole round", round},
        {"ExtractIcon + DestroyIcon (Wine)", [&] {
             DestroyIcon(ExtractIconA(GetModuleHandleA(nullptr), program.c_str(), 0));
         }},
        {"the added sound (Wine)", [] { playAddedSound(); }},
        {"the drop alone, removed unseen", [&] {
             appState.pendingDropPath = program;
             applyDrop(0);
             appState.pendingDropPath.clear();
             removeEntries(0);
             readEntries(entryTable);
         }},
        {"reloadBar", [] { reloadBar(); }},
    };
    std::printf("private bytes added per time, part by part (%d times each):\n", times);
    for (const auto& part : parts) {
        std::printf("  %-34s %8.1f\n", part.first, growth(part.second));
        std::fflush(stdout);
    }
}

}  // namespace
