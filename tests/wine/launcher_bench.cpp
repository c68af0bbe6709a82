// Figures, not a test (disabled in the suite; tools/bench-launcher.sh runs
// it on a 1920-pixel screen): with 40 entries on the bar, the time from a
// real X drop to the new face on its slot, and from a click on a slot to
// its program running.
#include "tests/wine/launcher_helpers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace harness;

namespace {

// Milliseconds since 1970, the drop tool's clock.
double nowMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - 116444736000000000ULL) / 10000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

LRESULT slotPicture(HWND bar, int slot)
{
    DWORD_PTR picture = 0;
    SendMessageTimeoutA(GetDlgItem(bar, 100 + slot), BM_GETIMAGE, IMAGE_BITMAP, 0, SMTO_ABORTIFHUNG, 1000,
                        &picture);
    return static_cast<LRESULT>(picture);
}

class LauncherBench : public OrniloTest {};

TEST_F(LauncherBench, DISABLED_DropToFaceAndClickToProcess)
{
    const int rounds = 10, slot = 40;
    LaunchLog log;
    TempFolder files("Ornilo Messung");
    const std::string program = placeRecorder(files.path(), "ziel.exe");
    std::vector<std::pair<std::string, std::string>> entries;
    for (int k = 0; k < 40; ++k) entries.push_back({std::to_string(k), program});
    writeEntries(entries);
    Program ornilo;
    HWND bar = ornilo.waitForBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(GetDlgItem(bar, 100 + slot), nullptr) << "needs a screen with more than 40 slots";
    ASSERT_TRUE(slideIn(bar));
    POINT at = slotCentre(bar, slot);

    std::vector<double> dropToFace, dropCall, clickToRunning;
    for (int n = 0; n < rounds; ++n) {
        const LRESULT empty = slotPicture(bar, slot);
        std::atomic<bool> done{false};
        std::atomic<double> lastChange{0};
        // Watches the slot's picture: the bare icon comes first, the face last.
        std::thread watch([&] {
            LRESULT seen = empty;
            while (!done) {
                LRESULT now = slotPicture(bar, slot);
                if (now != seen) {
                    seen = now;
                    lastChange = nowMs();
                }
                Sleep(1);
            }
        });
        double start = nowMs();
        double dropped = 0;
        std::string result = dropFiles(at.x, at.y, {program}, &dropped);
        double returned = nowMs();
        waitUntil([&] { return entryLines().size() == 82; }, 5000);
        Sleep(300);
        done = true;
        watch.join();
        ASSERT_EQ(result, "ok");
        ASSERT_GT(lastChange.load(), 0.0);
        dropToFace.push_back(lastChange - dropped);
        dropCall.push_back(returned - start);

        log.clear();
        double click = nowMs();
        clickSlot(bar, slot);
        ASSERT_EQ(log.waitFor(1).size(), 1u);
        clickToRunning.push_back(nowMs() - click);

        HWND slotBefore = GetDlgItem(bar, 100);
        PostMessageA(bar, WM_COMMAND, 13, 0);  // remove it again: the pointer is over it
        ASSERT_TRUE(waitUntil([&] { return entryLines().size() == 80; }, 5000));
        // The next round looks at the slot's button: only once it is replaced.
        ASSERT_NE(waitForRebuild(bar, slotBefore), nullptr);
    }
    std::printf("\n1920 px, 40 entries, %d rounds each (median, min, max in ms)\n", rounds);
    auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-46s %7.1f %7.1f %7.1f\n", what, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    line("X drop message -> face on the slot", dropToFace);
    line("whole drop from outside (tool start to its end)", dropCall);
    line("click -> target program running (its record)", clickToRunning);
    std::printf("RESULT launcher %.1f %.1f %.1f %.1f\n", *std::min_element(dropToFace.begin(), dropToFace.end()),
                median(dropToFace), *std::min_element(clickToRunning.begin(), clickToRunning.end()),
                median(clickToRunning));
}

}  // namespace
