// Entry point: the start-up checks in their fixed order, then the bar.
#include <windows.h>

#include "bar/bar_window.h"
#include "bar/full_screen.h"
#include "bar/slot_faces.h"
#include "records/app_state.h"
#include "core/crash.h"
#include "core/event_loop.h"
#include "platform/platform.h"
#include "store/preference_file.h"

static const char* const kLanguageFile = "lang\\germ_eng.lang";

[[noreturn]] static void endStart()
{
    releasePlatform();
    ExitProcess(0);
}

static bool languageFileOpens()
{
    bool opened = preferenceFile.open(programDirectory() + kLanguageFile);
    preferenceFile.close();
    return opened;
}

// A second copy ends silently; so does one that cannot create the mutex.
static bool holdInstanceMutex()
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "608352");
    if (!mutex || GetLastError() != ERROR_SUCCESS) {
        if (mutex) {
            CloseHandle(mutex);
        }
        return false;
    }
    appState.instanceMutex = mutex;
    return true;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // No "no disk in the drive" box for an entry on an empty drive, ever.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    initPlatform();
    if (!languageFileOpens()) {
        messageBox("Fehler", "Die Datei \xB4lang\\germ_eng.lang\xB4 fehlt das Programm wird beendet", WarningBoxIcon);
        endStart();
    }
    if (!holdInstanceMutex()) {
        endStart();
    }
    installCrashHandler();
    labelTable = LabelTable{};
    appState.barY = 0;
    appState.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    if (appState.desktopWidth < 1024) {
        messageBox("Fehler", "Ihre Aufl\xF6sung ist zu klein eingestellt - Minimum 1024x768", WarningBoxIcon);
        endStart();
    }
    appState.barShown = false;
    setProfileDirectory(userProfileFolder());
    loadSettings(settings);
    loadEntries(entryTable);
    loadImages();
    // Without its window the bar could not even be closed: end cleanly.
    if (!openBarWindow()) {
        endStart();
    }
    watchFullScreen();
    reloadBar();
    runEventLoop();
}
