// The arrow's slides, rapid clicks, position changes and the slide sound.
#include <vector>

#include "bar/slide.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/platform.h"
#include "tests/inproc/bar_fixture.h"
#include "tests/inproc/sound_recorder.h"
#include "tests/wine/unix_files.h"

namespace {

// One expected slide for a screen width. The start and end lists are samples of the path and leave
// out the place the slide sets off from. The window tests pick the row matching the real screen,
// so a test screen of another width needs a row of its own.
struct SlideCase {
    int width;
    int moves;
    std::vector<int> inStart;   // first places of a slide in
    std::vector<int> inEnd;     // last places of a slide in
    std::vector<int> outStart;
    std::vector<int> outEnd;
};

// At 1366 the bar parks at 1346. Going in, it first moves 12 pixels to 1334, then 41 times 32 down
// to 22, and a last short move of 22 ends at 0: 43 moves. Going out, it passes 12, 44 and so on to
// 1324, then 1346. At 1024 the 992 pixels left after the first 12 are exactly 31 full moves.
const SlideCase kSlideCases[] = {
    {1024, 32, {992, 960}, {64, 32, 0}, {12, 44, 76}, {940, 972, 1004}},
    {1366, 43, {1334, 1302}, {54, 22, 0}, {12, 44, 76}, {1292, 1324, 1346}},
};

// Runs nextSlideX without a window, feeding each answer back in until it returns the place it was
// given, which marks the end. The list leaves out the start and holds the end once.
std::vector<int> slidePlaces(int width, bool shown)
{
    std::vector<int> places;
    int x = shown ? width - 20 : 0;
    // The bound stops a nextSlideX that never comes to rest; the 1000 places then fail the
    // comparison with moves.
    for (int step = 0; step < 1000; ++step) {
        int next = nextSlideX(x, shown, width);
        if (next == x) {
            break;
        }
        places.push_back(next);
        x = next;
    }
    return places;
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The size check must come
// first, since the iterator arithmetic would step outside a shorter list.
void expectStartsAndEnds(const std::vector<int>& places, const std::vector<int>& start, const std::vector<int>& end)
{
    ASSERT_GE(places.size(), start.size() + end.size());
    EXPECT_EQ(std::vector<int>(places.begin(), places.begin() + start.size()), start);
    EXPECT_EQ(std::vector<int>(places.end() - end.size(), places.end()), end);
}

TEST(SlideSteps, PassTheSamePlacesAtEveryWidth)
{
    for (const SlideCase& c : kSlideCases) {
        SCOPED_TRACE(c.width);
        std::vector<int> in = slidePlaces(c.width, true);
        std::vector<int> out = slidePlaces(c.width, false);
        EXPECT_EQ(static_cast<int>(in.size()), c.moves);
        EXPECT_EQ(static_cast<int>(out.size()), c.moves);
        expectStartsAndEnds(in, c.inStart, c.inEnd);
        expectStartsAndEnds(out, c.outStart, c.outEnd);
        // Every step but the last is 32 pixels.
        for (size_t n = 1; n + 1 < in.size(); ++n) {
            // The first move of 12 pixels has no pair here because the start is not in the list;
            // inStart and outStart cover it. The loop also stops before the last pair, which may
            // be short, such as 22 to 0 at 1366.
            EXPECT_EQ(in[n - 1] - in[n], 32);
            EXPECT_EQ(out[n] - out[n - 1], 32);
        }
    }
}

// Every move of the bar window, seen on the GUI thread.
std::vector<POINT> recordedMoves;
HHOOK moveHook = nullptr;

// The hook sees messages sent to windows of the hooked thread, so a move requested by a slide's
// own thread is still recorded here. SWP_NOMOVE filters out changes of size, order or visibility,
// whose x and y mean nothing. Every call is passed on, whether recorded or not.
LRESULT CALLBACK recordMove(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && call->message == WM_WINDOWPOSCHANGED && call->hwnd == windowHandle(kBarWindow)) {
        const WINDOWPOS* place = reinterpret_cast<const WINDOWPOS*>(call->lParam);
        if (!(place->flags & SWP_NOMOVE)) {
            recordedMoves.push_back(POINT{place->x, place->y});
        }
    }
    return CallNextHookEx(moveHook, code, wParam, lParam);
}

class Slide : public BarFixture {
protected:
    void SetUp() override
    {
        BarFixture::SetUp();
        recordedMoves.clear();
        // Installed after the fixture's own SetUp, so that placing the new bar does not count as a
        // move.
        moveHook = SetWindowsHookExA(WH_CALLWNDPROC, recordMove, nullptr, GetCurrentThreadId());
        forgetPlayedSounds();
    }
    void TearDown() override
    {
        UnhookWindowsHookEx(moveHook);
        BarFixture::TearDown();
    }

    // Returns null when no row fits the screen; callers must check before use.
    const SlideCase* screenCase()
    {
        for (const SlideCase& c : kSlideCases) {
            if (c.width == screenWidth()) {
                return &c;
            }
        }
        return nullptr;
    }

    static int parkedX() { return screenWidth() - kArrowWidth; }

    // Waits until the bar stands where barShown names and stays there.
    bool settle()
    {
        auto atRest = [] { return barX() == (appState.barShown ? 0 : parkedX()); };
        if (!pumpUntil(atRest)) {
            return false;
        }
        // A bar just passing the right place also satisfies atRest, for instance while an earlier
        // slide is still under way. The pause lets such a slide carry it off, and the second look
        // then has only 100 ms to find it there.
        Sleep(100);
        return pumpUntil(atRest, 100);
    }

    std::vector<int> movedX()
    {
        std::vector<int> xs;
        for (const POINT& p : recordedMoves) {
            xs.push_back(p.x);
        }
        return xs;
    }
};

TEST_F(Slide, ArrowSlidesInAndOutThroughEveryPlace)
{
    const SlideCase* c = screenCase();
    ASSERT_NE(c, nullptr) << "no slide case for a screen " << screenWidth() << " wide";
    ASSERT_EQ(barX(), parkedX());

    onArrowClicked();
    // The flag and the picture change at once, not when the slide ends.
    EXPECT_TRUE(appState.barShown);
    EXPECT_EQ(arrowBitmap(), imageBitmap(kImageArrowShown));
    ASSERT_TRUE(settle());
    // The window must pass exactly the computed places, so a skipped, repeated or extra move fails
    // too.
    EXPECT_EQ(movedX(), slidePlaces(c->width, true));
    // The first and last places written out, as the user sees the bar pass.
    expectStartsAndEnds(movedX(), c->inStart, c->inEnd);
    EXPECT_EQ(static_cast<int>(recordedMoves.size()), c->moves);

    recordedMoves.clear();
    onArrowClicked();
    EXPECT_FALSE(appState.barShown);
    EXPECT_EQ(arrowBitmap(), imageBitmap(kImageArrowParked));
    ASSERT_TRUE(settle());
    EXPECT_EQ(movedX(), slidePlaces(c->width, false));
    expectStartsAndEnds(movedX(), c->outStart, c->outEnd);
    for (const POINT& p : recordedMoves) {
        EXPECT_EQ(p.y, 0);
    }
}

// The reload comes before the slide has been waited for: the rebuilt arrow must take its picture
// from barShown, and the slide must still end at 0.
TEST_F(Slide, ReloadDuringSlideKeepsTheArrowPicture)
{
    onArrowClicked();
    reloadBar();
    EXPECT_EQ(arrowBitmap(), imageBitmap(kImageArrowShown));
    ASSERT_TRUE(settle());
    EXPECT_EQ(barX(), 0);
}

TEST_F(Slide, SlideSoundOnlyWhileSoundIsOn)
{
    onArrowClicked();
    ASSERT_TRUE(settle());
    onArrowClicked();
    ASSERT_TRUE(settle());
    // Time for a late sound to be counted, as a zero read too early would prove nothing.
    Sleep(100);
    EXPECT_EQ(slideSoundsPlayed(), 0);

    dispatchMenu(kItemSoundOn);
    onArrowClicked();
    ASSERT_TRUE(settle());
    onArrowClicked();
    ASSERT_TRUE(settle());
    // One sound per slide. An unexpected kind of sound turns the count into -1, so this wait would
    // then fail as well.
    EXPECT_TRUE(pumpUntil([] { return slideSoundsPlayed() == 2; }));
    EXPECT_EQ(addedSoundsPlayed(), 0);
}

TEST_F(Slide, RapidClicksComeToRestWhereBarShownSays)
{
    // Clicks faster than a slide, with and without the GUI thread working in between.
    const int clickCounts[] = {2, 3, 4, 5, 8};
    const DWORD pauses[] = {0, 3, 15};
    for (int clicks : clickCounts) {
        for (DWORD pause : pauses) {
            SCOPED_TRACE(testing::Message() << clicks << " clicks, " << pause << " ms apart");
            // Read anew each round, because 3 or 5 clicks leave the bar on the other side for the
            // next round, while even counts bring it back.
            bool shownBefore = appState.barShown;
            for (int n = 0; n < clicks; ++n) {
                onArrowClicked();
                pumpUntil([] { return false; }, pause);
            }
            EXPECT_EQ(appState.barShown, clicks % 2 == 1 ? !shownBefore : shownBefore);
            ASSERT_TRUE(settle());
            EXPECT_EQ(barX(), appState.barShown ? 0 : parkedX());
            EXPECT_EQ(arrowBitmap(), imageBitmap(appState.barShown ? kImageArrowShown : kImageArrowParked));
        }
    }
}

class PositionChange : public Slide {
protected:
    // The menu commands themselves: write the position, mark the change, rebuild.
    void choosePosition(int position) { dispatchMenu(position == 0 ? kItemDockTop : kItemDockBottom); }
    static int bottomY() { return screenHeight() - 46; }  // no taskbar under plain Wine
};

// The new place is checked with no waiting in between, so a parked bar must be moved within the
// command itself. positionChanged being false shows that the request was used up.
TEST_F(PositionChange, ParkedBarJumpsWithoutSlideOrSound)
{
    dispatchMenu(kItemSoundOn);
    choosePosition(1);
    EXPECT_EQ(barX(), parkedX());
    EXPECT_EQ(barY(), bottomY());
    EXPECT_FALSE(appState.positionChanged);

    choosePosition(0);
    EXPECT_EQ(barY(), 0);
    EXPECT_EQ(barX(), parkedX());
    pumpUntil([] { return false; }, 150);
    EXPECT_EQ(recordedMoves.size(), 2u);  // the two jumps, nothing else
    EXPECT_EQ(slideSoundsPlayed(), 0);
}

TEST_F(PositionChange, ShownBarSlidesOutAndParksAtTheNewEdge)
{
    dispatchMenu(kItemSoundOn);
    onArrowClicked();
    ASSERT_TRUE(settle());
    // Drops the sound and moves of the opening slide, so that what is counted below belongs to the
    // position change alone.
    forgetPlayedSounds();
    recordedMoves.clear();

    choosePosition(1);
    EXPECT_FALSE(appState.barShown);
    EXPECT_EQ(arrowBitmap(), imageBitmap(kImageArrowParked));
    ASSERT_TRUE(settle());
    EXPECT_EQ(barX(), parkedX());
    EXPECT_EQ(barY(), bottomY());
    EXPECT_TRUE(pumpUntil([] { return slideSoundsPlayed() == 1; }));
    ASSERT_FALSE(recordedMoves.empty());
    EXPECT_EQ(recordedMoves.back().y, bottomY());
}

// Choosing the position already in use still counts as a change: the bar hides, and its edge stays
// the same.
TEST_F(PositionChange, SamePositionWhileShownSlidesOutAndStays)
{
    onArrowClicked();
    ASSERT_TRUE(settle());
    choosePosition(0);
    EXPECT_FALSE(appState.barShown);
    ASSERT_TRUE(settle());
    EXPECT_EQ(barX(), parkedX());
    EXPECT_EQ(barY(), 0);
}

// A hand-edited "position" = 7 that the command cannot overwrite, because
// the file is read-only: the change stays pending until a position of 0
// or 1 is read.
TEST_F(PositionChange, UnknownPositionKeepsTheRequestPending)
{
    // Root ignores permissions: read-only needs chattr, on ext2/3/4.
    ASSERT_TRUE(immutableFilesWork(profile)) << "this file system cannot make a file read-only for root";
    std::string file = profile + "ornisettings.ini";
    saveSetting("position", 7);
    {
        // The block limits how long the file is locked: the second choosePosition below must be
        // able to write.
        Immutable readOnly(file);
        ASSERT_TRUE(readOnly.set());
        // The write of 1 fails and 7 is read back, so the bar has no known edge to go to and stays
        // at the top.
        choosePosition(1);
        EXPECT_TRUE(appState.positionChanged);
        EXPECT_EQ(barY(), 0);
    }
    EXPECT_EQ(readSetting("position", -1), 7);
    choosePosition(1);
    EXPECT_FALSE(appState.positionChanged);
    EXPECT_EQ(barY(), bottomY());
}

}  // namespace
