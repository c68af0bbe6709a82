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

int nextSlideX(int x, bool shown, int width)
{
    int parked = width - kArrowWidth;
    if (shown) {
        // x = W - 32, W - 64, ... ending on 0
        int next = width - ((width - x) / kSlideStep + 1) * kSlideStep;
        return x <= 0 ? 0 : (next < 0 ? 0 : next);
    }
    // x = 12, 44, 76, ... ending on W - 20
    int next = ((x + kArrowWidth) / kSlideStep + 1) * kSlideStep - kArrowWidth;
    return x >= parked ? parked : (next > parked ? parked : next);
}

// One step at a time toward the place barShown names. A slide started by a
// later click takes over from an earlier one wherever the bar is, so the
// bar always comes to rest where barShown says.
static void slideTowardRest()
{
    for (;;) {
        EnterCriticalSection(&slideLock);
        int width = appState.desktopWidth;
        int x = slideX;
        int next = nextSlideX(x, appState.barShown, width);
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
        slideX = appState.desktopWidth - kArrowWidth;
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
    moveWindowTo(kBarWindow, appState.desktopWidth - kArrowWidth, appState.barY);
    appState.positionChanged = false;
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
