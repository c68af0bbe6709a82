// Sliding the bar in and out on worker threads, and the two sounds.
#include "bar/slide.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "assets/resource_ids.h"
#include "bar/bar_window.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

const int kSlideStep = 32;

// Where the slides last put the bar. Parking by the GUI thread does not
// change it, so a slide out that is running goes on at the new edge.
static std::atomic<int> slideX{-1};

// Only slide threads take this lock, never the GUI thread, whose help every
// window move needs: so a step is one unit and no deadlock can arise.
static CRITICAL_SECTION slideLock;
static std::atomic<bool> slideLockReady{false};

int nextSlideX(int x, bool shown, int left, int right)
{
    int parked = right - kArrowWidth;
    if (shown) {
        // x = right - 32, right - 64, ... ending on left
        int next = right - ((right - x) / kSlideStep + 1) * kSlideStep;
        return x <= left ? left : (next < left ? left : next);
    }
    // x = left + 12, left + 44, ... ending on right - 20
    int next = left + ((x - left + kArrowWidth) / kSlideStep + 1) * kSlideStep - kArrowWidth;
    return x >= parked ? parked : (next > parked ? parked : next);
}

int nextSlideX(int x, bool shown, int width)
{
    return nextSlideX(x, shown, 0, width);
}

// One step at a time toward the place barShown names. A slide started by a
// later click takes over from an earlier one wherever the bar is, so the
// bar always comes to rest where barShown says.
static void slideTowardRest()
{
    for (;;) {
        EnterCriticalSection(&slideLock);
        int x = slideX;
        int next = nextSlideX(x, appState.barShown, appState.barLeft, appState.barRight);
        if (next != x) {
            slideX = next;
            moveWindowTo(kBarWindow, next, appState.barY);
        }
        LeaveCriticalSection(&slideLock);
        if (next == x) {
            return;
        }
    }
}

void slideIn()
{
    slideTowardRest();
}

void slideOut()
{
    slideTowardRest();
}

static void prepareSlides()
{
    if (!slideLockReady) {
        InitializeCriticalSection(&slideLock);
        slideX = appState.barRight - kArrowWidth;
        slideLockReady = true;
    }
}

static void startSlide(bool shown)
{
    prepareSlides();
    appState.barShown = shown;
    startThread(shown ? slideIn : slideOut);
    if (settings.sound == 1) {
        startThread(playSlideSound);
    }
    setGadgetImage(kArrowGadget, shown ? kImageArrowShown : kImageArrowParked);
}

void onArrowClicked()
{
    startSlide(!appState.barShown);
}

void slideOutIfShown()
{
    if (appState.barShown) {
        startSlide(false);
    }
}

void applyPositionChange()
{
    if (!appState.positionChanged || !hasDockedY(settings.position)) {
        return;
    }
    slideOutIfShown();
    appState.barY = dockedY(settings.position);
    moveWindowTo(kBarWindow, appState.barRight - kArrowWidth, appState.barY);
    appState.positionChanged = false;
}

// The GUI thread never takes the slide lock (see there): a slide still
// running reads the new edges at its next step and comes to rest there too.
void placeBarAtRest()
{
    if (hasDockedY(settings.position)) {
        appState.barY = dockedY(settings.position);
    }
    int x = appState.barShown ? appState.barLeft.load() : appState.barRight - kArrowWidth;
    slideX = x;
    placeWindow(kBarWindow, x, appState.barY, appState.desktopWidth, kBarHeight);
}

static void playSound(int resourceId)
{
    const void* data = nullptr;
    size_t size = 0;
    if (resourceData(resourceId, data, size)) {
        PlaySoundA(static_cast<LPCSTR>(data), nullptr, SND_MEMORY | SND_NODEFAULT);
    }
}

void playSlideSound()
{
    playSound(IDR_SOUND_SLIDE);
}

void playAddedSound()
{
    playSound(IDR_SOUND_ADDED);
}
