// The benchmark figures that are not start-up times (see tools/bench.sh).
//   bench_figures profile RUNS [ENTRIES]
//                                  where the start-up time goes, step by step
//   bench_figures reload RUNS      reloadBar with 43 entries vs 44 image buttons
//   bench_figures reload-steps RUNS
//                                  where a texture command's time goes, step
//                                  by step, beside the whole command and 44
//                                  image buttons re-made in a plain window
//   bench_figures save RUNS        saveSetting vs writing the bytes and renaming
//   bench_figures memory COMMANDS ornilo.exe minimal.exe
//                                  working sets after start and after commands
//   bench_figures rebuild RUNS ornilo.exe rebuild_window.exe
//                                  a texture command, to the bar painted again,
//                                  vs 44 image buttons re-made and painted
//   bench_figures libraries RUNS   what loading each library the bar loads at
//                                  its first call would add to a start
// The first three run the program's own code in this process, in a profile
// folder of their own; the last starts the real programs.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "actions/desktop_icons.h"
#include "actions/popup_menu.h"
#include "bar/bar_window.h"
#include "bar/slide.h"
#include "bar/slot_faces.h"
#include "records/app_state.h"
#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/platform.h"
#include "store/file_io.h"
#include "store/line_cipher.h"
#include "store/preference_file.h"
#include "bench_support.h"

namespace {

double timeMs(const std::function<void()>& work)
{
    double start = nowMs();
    work();
    return nowMs() - start;
}

struct Figures {
    double fastest, median;
};

Figures figuresOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Figures{values.front(), median};
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::string freshProfile(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* file : {"ornisettings.ini", "ornisettings2.ini", "icons.orni", "icons2.orni", "plain.tmp",
                             "plain.ini"})
        DeleteFileA((folder + file).c_str());
    setProfileDirectory(folder);
    return folder;
}

void startLikeTheProgram()
{
    appState.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    appState.barY = 0;
    appState.barShown = false;
    settings = Settings{};
    labelTable = LabelTable{};
    loadSettings(settings);
    readEntries(entryTable);
    loadImages();
    openBarWindow();
    reloadBar();
    pumpMessages();
}

// 43 entries as a user might have them: the ten system entries, programs
// with their icons, and folders.
void storeManyEntries(int count)
{
    static const char* const systemEntries[] = {"Arbeitsplatz", "Eigene Dateien", "Internet Explorer",
                                                "Netzwerkumgebung", "Systemsteuerung", "Drucker",
                                                "Papierkorb", "Abmelden", "Neustart", "Beenden"};
    static const char* const programs[] = {"notepad.exe", "regedit.exe", "winecfg.exe", "cmd.exe",
                                           "explorer.exe", "taskmgr.exe", "wordpad.exe", "control.exe"};
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    for (int slot = 0; slot < count; ++slot) {
        std::string target;
        if (slot < 10)
            target = systemEntries[slot];
        else if (slot % 3 != 0)
            target = std::string(system) + "\\" + programs[slot % 8];
        else
            target = std::string(windows) + (slot % 2 ? "\\system32" : "\\Fonts");
        appendEntry(slot, target);
    }
}

int profile(int runs, int entries)
{
    freshProfile("ornilo-bench-profile");
    initPlatform();
    storeManyEntries(entries);
    struct Step {
        const char* name;
        std::function<void()> work;
        std::vector<double> times;
    };
    appState.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    // The start sequence, then reloadBar's own parts in its order.
    std::vector<Step> steps = {
        {"profile folder (shell)", [] { userProfileFolder(); }, {}},
        {"language file test", [] { preferenceFile.open(programDirectory() + "lang\\germ_eng.lang"); preferenceFile.close(); }, {}},
        {"loadSettings", [] { loadSettings(settings); }, {}},
        {"readEntries", [] { readEntries(entryTable); }, {}},
        {"loadImages", [] { loadImages(); }, {}},
        {"openBarWindow", [] { openBarWindow(); }, {}},
        {"  reloadSettings", [] { reloadSettings(settings); }, {}},
        {"  loadLabels", [] { loadLabels(labelTable, settings.language, programDirectory() + "lang\\germ_eng.lang"); }, {}},
        {"  applySticky", [] { applySticky(settings.sticky); }, {}},
        // The faces are drawn, the buttons made hidden with them, and shown together.
        {"  drawFaceImages", [] { holdGadgetPainting(); drawFaceImages(entryTable, settings.texture); }, {}},
        {"  buildSlots", [] { buildSlots(settings.texture); }, {}},
        {"  setSlotToolTips", [] { setSlotToolTips(); }, {}},
        {"  (buttons shown)", [] { releaseGadgetPainting(); }, {}},
        {"  applyPositionChange", [] { applyPositionChange(); }, {}},
        {"  buildPopupMenu", [] { buildPopupMenu(); }, {}},
        {"  applyDesktopIcons", [] { applyDesktopIcons(); }, {}},
        {"  setLanguageMarks", [] { setLanguageMarks(); }, {}},
        {"  (first paint)", [] { pumpMessages(); }, {}},
    };
    for (int run = 0; run < runs; ++run) {
        for (Step& step : steps) step.times.push_back(timeMs(step.work));
        closeWindow(kBarWindow);
        pumpMessages();
    }
    // drawSlotFaces' parts for the same entries: icons, drawing, pictures
    // on the buttons, tool tips.
    std::vector<double> icons, drawing, pictures, tips;
    if (entries > 0) {
        openBarWindow();
        reloadBar();
        for (int run = 0; run < runs; ++run) {
            std::vector<HICON> extracted;
            icons.push_back(timeMs([&] {
                for (int i = 0; i < entryTable.count; ++i) {
                    const std::string& target = entryTable.target[i];
                    bool program = target.size() > 4 && target.compare(target.size() - 4, 4, ".exe") == 0;
                    extracted.push_back(ExtractIconA(GetModuleHandleA(nullptr),
                                                     program ? target.c_str() : "shell32.dll", program ? 0 : 15));
                }
            }));
            drawing.push_back(timeMs([&] {
                for (int i = 0; i < entryTable.count; ++i) {
                    if (createImage(kImageFirstFace + i, kSlotSize, kSlotSize) && startDrawing(kImageFirstFace + i)) {
                        drawImage(kImageFirstTexture, 0, 0);
                        if (reinterpret_cast<UINT_PTR>(extracted[i]) > 1) drawIcon(extracted[i], 4, 4);
                        stopDrawing();
                    }
                }
            }));
            for (HICON icon : extracted)
                if (reinterpret_cast<UINT_PTR>(icon) > 1) DestroyIcon(icon);
            pictures.push_back(timeMs([&] {
                for (int i = 0; i < entryTable.count; ++i) setGadgetImage(kFirstSlotGadget + i, kImageFirstFace + i);
            }));
            tips.push_back(timeMs([&] {
                for (int i = 0; i < entryTable.count; ++i) setGadgetToolTip(kFirstSlotGadget + i, entryTable.target[i]);
            }));
            pumpMessages();
        }
        closeWindow(kBarWindow);
        pumpMessages();
    }
    double total = 0;
    std::printf("where the start-up time goes (in-process, median of %d, ms; %d entries, screen %d px)\n", runs,
                entries, appState.desktopWidth);
    for (const Step& step : steps) {
        Figures f = figuresOf(step.times);
        total += f.median;
        std::printf("  %-26s %7.2f (fastest %.2f)\n", step.name, f.median, f.fastest);
    }
    std::printf("  %-26s %7.2f\n", "sum", total);
    if (entries > 0) {
        std::printf("drawSlotFaces, part by part (median, ms):\n");
        const std::pair<const char*, std::vector<double>*> parts[] = {
            {"extract the icons", &icons}, {"draw the faces", &drawing},
            {"set the pictures", &pictures}, {"set the tool tips", &tips}};
        for (const auto& part : parts) {
            Figures f = figuresOf(*part.second);
            std::printf("  %-26s %7.2f (fastest %.2f)\n", part.first, f.median, f.fastest);
        }
    }
    return 0;
}

// The yardstick's work: 44 image buttons destroyed, made again in the
// slots' places, each with a 40 x 40 picture, and painted.
void remakeButtons(HWND parent, HBITMAP picture, std::vector<HWND>& buttons)
{
    for (int k = 0; k < 44; ++k) {
        if (buttons[k]) DestroyWindow(buttons[k]);
        buttons[k] = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP,
                                     kFirstSlotX + kSlotPitch * k, 0, kSlotSize, kSlotSize, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + k)), GetModuleHandleA(nullptr),
                                     nullptr);
        SendMessageA(buttons[k], BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
        UpdateWindow(buttons[k]);
    }
}

int reload(int runs)
{
    freshProfile("ornilo-bench-reload");
    initPlatform();
    storeManyEntries(43);
    startLikeTheProgram();
    std::printf("screen %d px, %d slots, %d entries\n", appState.desktopWidth, appState.slotCount, entryTable.count);
    std::vector<double> reloads;
    for (int run = 0; run < runs; ++run) {
        reloads.push_back(timeMs([] { reloadBar(); }));
        pumpMessages();
    }

    // The yardstick: 44 image buttons made again, each with a 40 x 40 picture.
    HWND parent = windowHandle(kBarWindow);
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, kSlotSize, kSlotSize);
    ReleaseDC(nullptr, screen);
    std::vector<HWND> buttons(44, nullptr);
    std::vector<double> yardstick;
    closeWindow(kBarWindow);
    openBarWindow();
    parent = windowHandle(kBarWindow);
    for (int run = 0; run < runs; ++run) {
        yardstick.push_back(timeMs([&] { remakeButtons(parent, picture, buttons); }));
        pumpMessages();
    }
    Figures bar = figuresOf(reloads), bare = figuresOf(yardstick);
    std::printf("reloadBar      fastest %.2f ms, median %.2f ms\n", bar.fastest, bar.median);
    std::printf("44 buttons     fastest %.2f ms, median %.2f ms\n", bare.fastest, bare.median);
    std::printf("RESULT reload %.2f %.2f %.2f %.2f\n", bar.fastest, bar.median, bare.fastest, bare.median);
    DeleteObject(picture);
    return 0;
}

// A name for a traced Wine server (tools/bench-requests.sh): each step
// begins with a lookup of "MARK name", the one request of its kind, so the
// requests of the server's log can be counted step by step.
void mark(const char* name)
{
    GlobalFindAtomA((std::string("MARK ") + name).c_str());
}

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The yardstick of rebuild_window.cpp in this process: a plain window as
// wide as the screen whose 44 image buttons are destroyed, made, pictured
// and painted.
struct PlainRebuild {
    HWND parent = nullptr;
    HBITMAP picture = nullptr;
    std::vector<HWND> buttons = std::vector<HWND>(44, nullptr);

    PlainRebuild()
    {
        WNDCLASSA plainClass{};
        plainClass.lpfnWndProc = plainWindowProc;
        plainClass.hInstance = GetModuleHandleA(nullptr);
        plainClass.lpszClassName = "OrniloBenchPlain";
        plainClass.hbrBackground = CreateSolidBrush(RGB(138, 197, 255));
        RegisterClassA(&plainClass);
        parent = CreateWindowExA(WS_EX_TOOLWINDOW, "OrniloBenchPlain", "", WS_POPUP | WS_VISIBLE, 0, 100,
                                 appState.desktopWidth, kBarHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        HDC screen = GetDC(nullptr);
        picture = CreateCompatibleBitmap(screen, kSlotSize, kSlotSize);
        ReleaseDC(nullptr, screen);
    }
    void rebuild() { remakeButtons(parent, picture, buttons); }
};

// What a texture command does before its reloadBar.
int commandTexture = 3;

void markAndSaveTexture()
{
    for (int item = kItemFirstTexture; item <= kItemPlainTexture; ++item)
        setMenuItemState(kPopupMenu, item, item == kItemFirstTexture + commandTexture - 1);
    saveSetting("textur", commandTexture);
}

// A texture command to a running bar with 43 entries (the icons already
// extracted, as at every reload), step by step: the command's own work,
// then reloadBar's steps in its order, then the messages left after it.
// In turn with each: the same command whole (dispatchMenu), and the
// yardstick in a plain window of this process.
int reloadSteps(int runs)
{
    freshProfile("ornilo-bench-reload-steps");
    initPlatform();
    storeManyEntries(43);
    startLikeTheProgram();
    // Slid in, as a user sees it: every button is painted.
    appState.barShown = true;
    moveWindowTo(kBarWindow, 0, appState.barY);
    pumpMessages();
    struct Step {
        const char* name;
        std::function<void()> work;
        std::vector<double> times;
    };
    std::vector<Step> steps = {
        {"command: marks, saveSetting", markAndSaveTexture, {}},
        {"reloadSettings", [] { reloadSettings(settings); }, {}},
        {"loadLabels", [] { loadLabels(labelTable, settings.language, programDirectory() + "lang\\germ_eng.lang"); }, {}},
        {"applySticky", [] { applySticky(settings.sticky); }, {}},
        {"drawFaceImages", [] { holdGadgetPainting(); drawFaceImages(entryTable, settings.texture); }, {}},
        {"buildSlots", [] { buildSlots(settings.texture); }, {}},
        {"setSlotToolTips", [] { setSlotToolTips(); }, {}},
        {"(buttons shown, painted)", [] { releaseGadgetPainting(); }, {}},
        {"applyPositionChange", [] { applyPositionChange(); }, {}},
        {"buildPopupMenu", [] { buildPopupMenu(); }, {}},
        {"applyDesktopIcons", [] { applyDesktopIcons(); }, {}},
        {"setLanguageMarks", [] { setLanguageMarks(); }, {}},
        {"(messages after it)", [] { pumpMessages(); }, {}},
    };
    PlainRebuild plain;
    plain.rebuild();
    pumpMessages();
    std::vector<double> totals, wholes, yardsticks;
    for (int run = 0; run < runs; ++run) {
        commandTexture = 3 + run % 2;
        double total = 0;
        for (Step& step : steps) {
            mark(step.name);
            step.times.push_back(timeMs(step.work));
            total += step.times.back();
        }
        totals.push_back(total);
        mark("whole command");
        commandTexture = 4 - run % 2;
        wholes.push_back(timeMs([] {
            dispatchMenu(kItemFirstTexture + commandTexture - 1);
            pumpMessages();
        }));
        mark("yardstick");
        yardsticks.push_back(timeMs([&] {
            plain.rebuild();
            pumpMessages();
        }));
        mark("end");
    }
    std::printf(
        "where a texture command's time goes (in-process, %d commands, 43 entries, screen %d px; median, "
        "fastest, ms)\n",
        runs, appState.desktopWidth);
    for (const Step& step : steps) {
        Figures f = figuresOf(step.times);
        std::printf("  %-28s %7.2f (fastest %.2f)\n", step.name, f.median, f.fastest);
    }
    Figures t = figuresOf(totals), w = figuresOf(wholes), y = figuresOf(yardsticks);
    std::printf("  %-28s %7.2f (fastest %.2f)\n", "sum of the steps", t.median, t.fastest);
    std::printf("  %-28s %7.2f (fastest %.2f)\n", "whole command (dispatchMenu)", w.median, w.fastest);
    std::printf("  %-28s %7.2f (fastest %.2f)\n", "44 buttons in a plain window", y.median, y.fastest);
    std::printf("RESULT reload-steps %.2f %.2f %.2f %.2f\n", w.fastest, w.median, y.fastest, y.median);
    return 0;
}

int save(int runs)
{
    std::string folder = freshProfile("ornilo-bench-save");
    Settings loaded;
    loadSettings(loaded);
    std::vector<double> saves, plain;
    for (int run = 0; run < runs; ++run) saves.push_back(timeMs([run] { saveSetting("textur", run % 10); }));

    // The yardstick: the same bytes written to a temporary file and moved
    // over the real one, as any careful program saves.
    std::string bytes;
    readWholeFile(folder + "ornisettings.ini", bytes);
    std::string file = folder + "plain.ini", temporary = folder + "plain.tmp";
    writeWholeFile(file, bytes);
    for (int run = 0; run < runs; ++run)
        plain.push_back(timeMs([&] {
            writeWholeFile(temporary, bytes);
            MoveFileExA(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }));
    Figures s = figuresOf(saves), p = figuresOf(plain);
    std::printf("saveSetting          fastest %.3f ms, median %.3f ms (%zu bytes)\n", s.fastest, s.median,
                bytes.size());
    std::printf("write + rename       fastest %.3f ms, median %.3f ms\n", p.fastest, p.median);
    std::printf("RESULT save %.3f %.3f %.3f %.3f\n", s.fastest, s.median, p.fastest, p.median);
    return 0;
}

struct Started {
    PROCESS_INFORMATION info{};
    HWND window = nullptr;
};

bool start(const std::string& exe, const char* windowClass, Started& started)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"";
    std::string folder = exe.substr(0, exe.find_last_of("\\/") + 1);
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &started.info))
        return false;
    for (int wait = 0; wait < 2000 && !started.window; ++wait) {
        started.window = visibleWindowOf(started.info.dwProcessId, windowClass);
        if (!started.window) Sleep(10);
    }
    WaitForInputIdle(started.info.hProcess, 20000);
    return started.window != nullptr;
}

void stop(Started& started)
{
    if (started.window) PostMessageA(started.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started.info.hProcess, 5000) != WAIT_OBJECT_0)
        TerminateProcess(started.info.hProcess, 1);
    CloseHandle(started.info.hThread);
    CloseHandle(started.info.hProcess);
}

PROCESS_MEMORY_COUNTERS memoryOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters;
}

// A menu command, and the wait for its rebuild to be done, without listing
// the bar's buttons while they are replaced (see harness.h).
bool command(HWND bar, int item)
{
    HWND slot = GetDlgItem(bar, kFirstSlotGadget);
    if (!slot || !PostMessageA(bar, WM_COMMAND, item, 0)) return false;
    for (int wait = 0; wait < 5000 && IsWindow(slot); ++wait) Sleep(1);
    DWORD_PTR answer = 0;
    return !IsWindow(slot) && SendMessageTimeoutA(bar, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
}

int memory(int commands, const std::string& ornilo, const std::string& minimal)
{
    Started yardstick;
    if (!start(minimal, "OrniloBenchMinimal", yardstick)) {
        std::printf("cannot start %s\n", minimal.c_str());
        return 1;
    }
    PROCESS_MEMORY_COUNTERS bare = memoryOf(yardstick.info.hProcess);
    stop(yardstick);

    Started bar;
    if (!start(ornilo, "OrniloBar", bar)) {
        std::printf("cannot start %s\n", ornilo.c_str());
        return 1;
    }
    PROCESS_MEMORY_COUNTERS started = memoryOf(bar.info.hProcess);
    // Every command that rebuilds the bar, in turn: textures, sounds,
    // language, always on top, position, desktop icons.
    static const int cycle[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 41, 40, 17, 17, 19, 18, 43, 43};
    double begin = nowMs();
    int done = 0;
    for (int n = 0; n < commands; ++n)
        if (command(bar.window, cycle[n % (sizeof cycle / sizeof cycle[0])])) ++done;
    double spent = nowMs() - begin;
    PROCESS_MEMORY_COUNTERS after = memoryOf(bar.info.hProcess);
    stop(bar);
    std::printf("working set (KB): minimal program %lu, ornilo after start %lu, after %d commands %lu "
                "(peak %lu); private: %lu, %lu, %lu\n",
                static_cast<unsigned long>(bare.WorkingSetSize / 1024),
                static_cast<unsigned long>(started.WorkingSetSize / 1024), done,
                static_cast<unsigned long>(after.WorkingSetSize / 1024),
                static_cast<unsigned long>(after.PeakWorkingSetSize / 1024),
                static_cast<unsigned long>(bare.PagefileUsage / 1024),
                static_cast<unsigned long>(started.PagefileUsage / 1024),
                static_cast<unsigned long>(after.PagefileUsage / 1024));
    std::printf("%d commands in %.1f s (%.1f ms each)\n", done, spent / 1000, spent / std::max(done, 1));
    std::printf("RESULT memory %d %lu %lu %lu\n", done, static_cast<unsigned long>(bare.WorkingSetSize / 1024),
                static_cast<unsigned long>(started.WorkingSetSize / 1024),
                static_cast<unsigned long>(after.WorkingSetSize / 1024));
    return done == commands ? 0 : 1;
}

// A command to a program, from its posting to the program's answer once it
// has handled it: the first button goes early in a rebuild, and a sent
// message is taken only when the program waits for messages again. Both
// programs below paint before they wait again. -1 when it failed.
double timedCommand(HWND window, int item)
{
    HWND first = GetDlgItem(window, kFirstSlotGadget);
    double begin = nowMs();
    if (!first || !PostMessageA(window, WM_COMMAND, item, 0)) return -1;
    // Looked at once a millisecond: a tighter loop keeps Wine's server busy
    // with questions while the program needs it.
    while (IsWindow(first) && nowMs() - begin < 5000) Sleep(1);
    DWORD_PTR answer = 0;
    if (IsWindow(first) || !SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) return -1;
    return nowMs() - begin;
}

// The real program slid in at the top of a 1920 px screen with 43 entries:
// a texture command, from the command to its answer with the new bar
// painted, against the yardstick program (rebuild_window.cpp) that destroys,
// makes, pictures and paints 44 image buttons on a command, in turn.
int rebuild(int runs, const std::string& ornilo, const std::string& yardstickExe)
{
    setProfileDirectory(userProfileFolder());
    for (const char* file : {"ornisettings.ini", "ornisettings2.ini", "icons.orni", "icons2.orni"})
        DeleteFileA((userProfileFolder() + file).c_str());
    storeManyEntries(43);
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Started bar;
    if (!start(ornilo, "OrniloBar", bar)) {
        std::printf("cannot start %s\n", ornilo.c_str());
        return 1;
    }
    HWND arrow = GetDlgItem(bar.window, kArrowGadget);
    PostMessageA(bar.window, WM_COMMAND, MAKEWPARAM(kArrowGadget, BN_CLICKED), reinterpret_cast<LPARAM>(arrow));
    RECT place{};
    for (int wait = 0; wait < 500 && (!GetWindowRect(bar.window, &place) || place.left != 0); ++wait) Sleep(10);
    Started yardstick;
    if (place.left != 0 || !start(yardstickExe, "OrniloBenchRebuild", yardstick)) {
        std::printf("the bar did not slide in, or %s did not start\n", yardstickExe.c_str());
        stop(bar);
        return 1;
    }
    // One of each first, not counted: the first command loads what it needs.
    timedCommand(bar.window, kItemFirstTexture + 2);
    timedCommand(yardstick.window, 1);
    std::vector<double> commands, rebuilds;
    for (int run = 0; run < runs; ++run) {
        mark("ornilo command");
        double c = timedCommand(bar.window, kItemFirstTexture + 3 + run % 2);  // textures 4 and 5 in turn
        mark("yardstick command");
        double r = timedCommand(yardstick.window, 1);
        mark("end");
        if (c < 0 || r < 0) {
            std::printf("run %d: no answer\n", run + 1);
            stop(yardstick);
            stop(bar);
            return 1;
        }
        commands.push_back(c);
        rebuilds.push_back(r);
    }
    stop(yardstick);
    stop(bar);
    Figures o = figuresOf(commands), y = figuresOf(rebuilds);
    std::printf("texture command to the bar painted again   fastest %.2f ms, median %.2f ms\n", o.fastest, o.median);
    std::printf("44 image buttons re-made and painted       fastest %.2f ms, median %.2f ms (%d runs each)\n",
                y.fastest, y.median, runs);
    std::printf("RESULT rebuild %.2f %.2f %.2f %.2f\n", o.fastest, o.median, y.fastest, y.median);
    return 0;
}

// Run in a fresh process of this program: the microseconds LoadLibrary of
// one DLL takes there, as its exit code.
int loadOne(const char* dll)
{
    double start = nowMs();
    HMODULE module = LoadLibraryA(dll);
    double spent = nowMs() - start;
    return module ? static_cast<int>(spent * 1000) : -1;
}

// The libraries the bar loads at their first call, each in a process of its
// own (a library loaded first pulls others in: each figure is the whole
// cost of loading that one at start).
int libraries(int runs)
{
    static const char* const dlls[] = {"comctl32.dll", "shell32.dll", "ole32.dll", "winmm.dll"};
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::printf("loading at start, in a fresh process (ms, fastest / median of %d):\n", runs);
    for (const char* dll : dlls) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            std::string commandLine = std::string("\"") + self + "\" load " + dll;
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION info{};
            if (!CreateProcessA(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
                return 1;
            WaitForSingleObject(info.hProcess, 20000);
            DWORD code = 0;
            GetExitCodeProcess(info.hProcess, &code);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
            times.push_back(static_cast<int>(code) / 1000.0);
        }
        Figures f = figuresOf(times);
        std::printf("  %-14s %7.2f / %7.2f\n", dll, f.fastest, f.median);
        std::printf("RESULT library %s %.2f %.2f\n", dll, f.fastest, f.median);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    if (mode == "profile" && count) return profile(count, argc > 3 ? std::atoi(argv[3]) : 0);
    if (mode == "reload" && count) return reload(count);
    if (mode == "reload-steps" && count) return reloadSteps(count);
    if (mode == "save" && count) return save(count);
    if (mode == "libraries" && count) return libraries(count);
    if (mode == "load" && argc == 3) return loadOne(argv[2]);
    if (mode == "memory" && count && argc == 5) return memory(count, argv[3], argv[4]);
    if (mode == "rebuild" && count && argc == 5) return rebuild(count, argv[3], argv[4]);
    std::fprintf(stderr, "usage: bench_figures profile|reload|save|libraries RUNS | memory COMMANDS ornilo.exe "
                         "minimal.exe\n");
    return 2;
}
