// A bar that runs for weeks must not grow: faces, icons, buttons, tool tips
// and menus made for one reload are given back before the next, and a slide
// leaves nothing behind. The reload run serves as the short check here and,
// with larger counts and slides between the reloads set from the
// environment, as the soak of tools/soak.sh.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "bar/slide.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "tests/inproc/bar_fixture.h"
#include "tests/inproc/object_counts.h"

namespace {

int fromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

struct SoakPlan {
    int reloads;      // steps: every step is one reload
    int slideEvery;   // and every n-th step also slides the bar in or out
    int warmUp;       // steps before the counts are taken as the base
    int reportEvery;  // steps between two printed lines
};

// The short run of the test command: reloads only, since the threads of
// slides make Wine's memory climb for the first thousand steps before it
// levels off (the slides have a test of their own below). tools/soak.sh
// sets 10,000 reloads with 2,000 slides and a warm-up of 1,000 steps.
SoakPlan soakPlan()
{
    SoakPlan plan;
    plan.reloads = fromEnvironment("ORNILO_SOAK_RELOADS", 300);
    plan.slideEvery = fromEnvironment("ORNILO_SOAK_SLIDE_EVERY", 0);
    plan.warmUp = fromEnvironment("ORNILO_SOAK_WARM_UP", 40);
    plan.reportEvery = fromEnvironment("ORNILO_SOAK_REPORT_EVERY", 100);
    return plan;
}

// How much may be added over the whole run after warm-up. A leak of one
// face, icon, brush, button or menu per reload adds hundreds.
const int kObjectGrowthBound = 20;
// Wine's heap gives back large blocks late, so memory is taken as the least
// of the last readings; a leaked 40 x 40 face alone is 6 KB per reload.
const SIZE_T kMemoryGrowthBound = 1024 * 1024;
const int kLastReadings = 3;

class Soak : public BarFixture {
protected:
    bool slideAndSettle()
    {
        onArrowClicked();
        return pumpUntil([] { return barX() == (appState.barShown ? 0 : screenWidth() - kArrowWidth); });
    }
};

TEST_F(Soak, ReloadsGiveBackWhatTheyTake)
{
    storeEntry(0, ownExecutable());
    storeEntry(1, "Papierkorb");
    storeEntry(2, "Neustart");
    storeEntry(3, "C:\\nowhere\\gone.exe");
    storeEntry(4, "C:\\windows");
    storeEntry(5, "Eigene Dateien");
    const SoakPlan plan = soakPlan();
    ObjectCounts base;
    SIZE_T recentMemory[kLastReadings] = {};
    int readings = 0;
    int slides = 0;
    for (int step = 1; step <= plan.warmUp + plan.reloads; ++step) {
        reloadBar();
        if (plan.slideEvery > 0 && step % plan.slideEvery == 0) {
            ASSERT_TRUE(slideAndSettle()) << "slide " << slides << " did not come to rest";
            ++slides;
        }
        // What the reload posted is handled before the next step.
        pumpUntil([] { return true; });
        if (step == plan.warmUp) {
            countObjects();  // the first probe makes Wine set up tables of its own
            base = countObjects();
            std::printf("after warm-up (%d steps): %s\n", step, base.describe().c_str());
        } else if (step > plan.warmUp && (step - plan.warmUp) % plan.reportEvery == 0) {
            ObjectCounts now = countObjects();
            recentMemory[readings++ % kLastReadings] = now.pagefileBytes;
            std::printf("step %d, %d slides: %s\n", step - plan.warmUp, slides, now.describe().c_str());
            std::fflush(stdout);
        }
    }
    if (appState.barShown) {
        ASSERT_TRUE(slideAndSettle());
    }
    pumpUntil([] { return false; }, 200);  // slide threads end, their messages are handled
    ObjectCounts end = countObjects();
    SIZE_T memory = end.pagefileBytes;
    for (int n = 0; n < readings && n < kLastReadings; ++n) {
        memory = recentMemory[n] < memory ? recentMemory[n] : memory;
    }
    std::printf("%d reloads, %d slides after warm-up: memory %+ld KB, GDI %+d, USER %+d\n", plan.reloads, slides,
                (static_cast<long>(memory) - static_cast<long>(base.pagefileBytes)) / 1024,
                end.gdiObjects - base.gdiObjects, end.userObjects() - base.userObjects());
    EXPECT_LT(memory, base.pagefileBytes + kMemoryGrowthBound) << end.describe();
    EXPECT_LE(end.gdiObjects, base.gdiObjects + kObjectGrowthBound) << base.describe() << " -> " << end.describe();
    EXPECT_LE(end.userObjects(), base.userObjects() + kObjectGrowthBound) << base.describe() << " -> " << end.describe();
    // The counts see the bar's own objects: a check of the probe itself.
    EXPECT_GE(end.windows, 2 + appState.slotCount) << "bar, arrow and slot buttons";
    EXPECT_GE(end.menus, 1);
    EXPECT_NE(slotPixels(1), plainBackground()) << "faces are still drawn";
    EXPECT_EQ(slotToolTip(4), "C:\\windows");
}

// Every slide starts a thread and moves the bar 32 times: nothing of it may stay.
TEST_F(Soak, SlidesLeaveNoObjectsBehind)
{
    storeEntry(1, "Papierkorb");
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(slideAndSettle());
    }
    pumpUntil([] { return false; }, 200);
    countObjects();
    ObjectCounts base = countObjects();
    const int slides = 60;
    for (int n = 0; n < slides; ++n) {
        ASSERT_TRUE(slideAndSettle()) << "slide " << n << " did not come to rest";
        if (n % 10 == 0) {
            reloadBar();
        }
    }
    pumpUntil([] { return false; }, 200);
    ObjectCounts end = countObjects();
    std::printf("%d slides: memory %+ld KB, GDI %+d, USER %+d\n", slides,
                (static_cast<long>(end.pagefileBytes) - static_cast<long>(base.pagefileBytes)) / 1024,
                end.gdiObjects - base.gdiObjects, end.userObjects() - base.userObjects());
    EXPECT_LE(end.gdiObjects, base.gdiObjects + kObjectGrowthBound) << base.describe() << " -> " << end.describe();
    EXPECT_LE(end.userObjects(), base.userObjects() + kObjectGrowthBound) << base.describe() << " -> " << end.describe();
}

}  // namespace
