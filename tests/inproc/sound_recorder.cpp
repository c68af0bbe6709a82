// Takes the place of the system's PlaySoundA at link time (the program calls
// it through its import pointer), so the tests can see what is played on
// these machines, which have no sound device.
#include "tests/inproc/sound_recorder.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "assets/resource_ids.h"
#include "platform/platform.h"

static std::atomic<int> slideSounds{0};
static std::atomic<int> addedSounds{0};
static std::atomic<int> otherSounds{0};

static const void* soundData(int resourceId)
{
    const void* data = nullptr;
    size_t size = 0;
    resourceData(resourceId, data, size);
    return data;
}

static BOOL WINAPI recordPlaySound(LPCSTR sound, HMODULE, DWORD flags)
{
    // Only whole files from memory, played to their end, are expected.
    if (!(flags & SND_MEMORY) || (flags & SND_ASYNC)) {
        ++otherSounds;
    } else if (sound == soundData(IDR_SOUND_SLIDE)) {
        ++slideSounds;
    } else if (sound == soundData(IDR_SOUND_ADDED)) {
        ++addedSounds;
    } else {
        ++otherSounds;
    }
    Sleep(20);  // a sound lasts a moment
    return TRUE;
}

extern "C" {
BOOL(WINAPI* __imp_PlaySoundA)(LPCSTR, HMODULE, DWORD) = recordPlaySound;
}

int slideSoundsPlayed()
{
    return otherSounds ? -1 : slideSounds.load();
}

int addedSoundsPlayed()
{
    return otherSounds ? -1 : addedSounds.load();
}

void forgetPlayedSounds()
{
    slideSounds = 0;
    addedSounds = 0;
    otherSounds = 0;
}
