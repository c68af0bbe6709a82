// Times the transparency slider of the real ornilo.exe: a full run of the
// slider from 0 to 255 by keys (one notification, alpha and write-through
// per step) with the settings file free, held open by another program and
// write-protected; and a drag of the thumb with the real mouse (xdotool),
// sampling how closely the bar's alpha follows the thumb.
//   bench_slider_timer ornilo.exe
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/line_cipher.h"
#include "bench_support.h"

namespace {

template <typename Ready>
bool waitFor(Ready ready, double timeoutMs)
{
    double start = nowMs();
    while (!ready()) {
        if (nowMs() - start > timeoutMs) return false;
        Sleep(1);
    }
    return true;
}

std::string settingsFile()
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, path);
    return std::string(path) + "\\ornisettings.ini";
}

std::string storedTransparency()
{
    std::vector<std::string> lines;
    if (!readEncipheredLines(settingsFile(), lines)) return "<no file>";
    for (const std::string& line : lines)
        if (line.compare(0, 14, "transparenz = ") == 0) return line.substr(14);
    return "<none>";
}

int alphaOf(HWND bar)
{
    BYTE alpha = 0;
    DWORD flags = 0;
    return GetLayeredWindowAttributes(bar, nullptr, &alpha, &flags) ? alpha : -1;
}

// The bar is never given less opacity than this, whatever the slider says.
const int kAlphaFloor = 25;

int appliedAlpha(int position)
{
    return 255 - position < kAlphaFloor ? kAlphaFloor : 255 - position;
}

int positionOf(HWND slider)
{
    return static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
}

// Runs xdotool without waiting (Wine gives no handle for a Unix program);
// the shell leaves the marker file when it is done.
void startXdotool(const std::string& arguments, const std::string& marker)
{
    DeleteFileA(("Z:" + marker).c_str());
    std::string commandLine = "Z:\\bin\\sh -c \"/usr/bin/xdotool " + arguments +
                              " </dev/null >/dev/null 2>&1; : > " + marker + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
}

bool markerExists(const std::string& marker)
{
    std::string path = "Z:" + marker;
    for (char& c : path)
        if (c == '/') c = '\\';
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct Program {
    PROCESS_INFORMATION info{};
    HWND bar = nullptr, dialog = nullptr, slider = nullptr;
};

bool start(const std::string& exe, Program& program)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"";
    std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &program.info)) {
        std::fprintf(stderr, "CreateProcess error %lu\n", GetLastError());
        return false;
    }
    if (!waitFor([&] { return (program.bar = visibleWindowOf(program.info.dwProcessId, "OrniloBar")) != nullptr; }, 20000)) {
        std::fprintf(stderr, "no bar\n");
        return false;
    }
    WaitForInputIdle(program.info.hProcess, 20000);
    PostMessageA(program.bar, WM_COMMAND, 1, 0);
    if (!waitFor([&] { return (program.dialog = visibleWindowOf(program.info.dwProcessId, "OrniloDialog")) != nullptr; },
                 20000)) {
        std::fprintf(stderr, "no dialog\n");
        return false;
    }
    // The dialog shows before its slider is made.
    return waitFor([&] { return (program.slider = GetDlgItem(program.dialog, 8)) != nullptr; }, 20000);
}

void stop(Program& program)
{
    TerminateProcess(program.info.hProcess, 0);
    WaitForSingleObject(program.info.hProcess, 5000);
    CloseHandle(program.info.hProcess);
    CloseHandle(program.info.hThread);
}

// The slider back at 0 by its Home key, the bar opaque again.
void reset(HWND bar, HWND slider)
{
    PostMessageA(slider, WM_KEYDOWN, VK_HOME, 0x01470001);
    waitFor([&] { return alphaOf(bar) == 255 && positionOf(slider) == 0; }, 10000);
    Sleep(200);
}

// 255 key presses from 0: each one notification, one alpha, one write.
// Returns the time per step in ms.
double keyRun(const char* title, HWND bar, HWND slider, bool stores)
{
    reset(bar, slider);
    double start = nowMs();
    for (int step = 0; step < 255; ++step) PostMessageA(slider, WM_KEYDOWN, VK_RIGHT, 0x014D0001);
    // The bar reaches its floor from 230 on: the thumb tells when the last
    // key is taken, the stored value when its step is handled.
    bool done = waitFor([&] {
        return positionOf(slider) == 255 && alphaOf(bar) == kAlphaFloor && (!stores || storedTransparency() == "255");
    }, 120000);
    double elapsed = nowMs() - start;
    std::printf("%-30s 255 steps %8.1f ms  %6.2f ms/step  %s, stored %s\n", title, elapsed, elapsed / 255,
                done ? "done" : "NOT done", storedTransparency().c_str());
    return done ? elapsed / 255 : -1;
}

// A real drag of the thumb from the left end to past the right end, one
// pixel per motion event, sampling the thumb and the bar all the while.
void dragRun(Program& program)
{
    reset(program.bar, program.slider);
    RECT track{};
    GetWindowRect(program.slider, &track);
    int y = (track.top + track.bottom) / 2 - 2;
    // The thumb at position 0 lies at the left end of the channel.
    int x = track.left + 11;
    std::string moves = "mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1";
    int steps = 0;
    // About a hand's pace: one pixel every 10 ms.
    for (int to = x + 1; to <= track.right + 10; ++to, ++steps)
        moves += " mousemove " + std::to_string(to) + " " + std::to_string(y) + " sleep 0.01";
    moves += " mouseup 1";
    const std::string marker = "/tmp/ornilo-bench-drag-" + std::to_string(GetCurrentProcessId());
    int samples = 0, behind = 0, ahead = 0, worst = 0;
    std::string trace;
    double start = nowMs();
    startXdotool(moves, marker);
    while (!markerExists(marker) && nowMs() - start < 60000) {
        int position = positionOf(program.slider);
        int alpha = alphaOf(program.bar);
        ++samples;
        // The thumb is read first: a bar already at a later step is ahead.
        int gap = alpha - appliedAlpha(position);
        if (gap > 0) ++behind;
        if (gap < 0) ++ahead;
        if (std::abs(gap) > worst) worst = std::abs(gap);
        if (trace.size() < 4000) trace += " " + std::to_string(position) + "/" + std::to_string(alpha);
        Sleep(1);
    }
    double xdotoolDone = nowMs();
    bool settled = waitFor([&] { return alphaOf(program.bar) == kAlphaFloor; }, 10000);
    double end = nowMs();
    std::printf("real drag, %d one-pixel moves: xdotool %.1f ms, bar final %.1f ms after it (%s)\n", steps,
                xdotoolDone - start, end - xdotoolDone, settled ? "alpha at the floor" : "alpha NOT at the floor");
    std::printf("  %d samples (thumb, then bar): bar as the thumb says in %d, bar behind in %d, ahead in %d, "
                "largest difference %d; stored %s\n",
                samples, samples - behind - ahead, behind, ahead, worst, storedTransparency().c_str());
    if (std::getenv("ORNILO_BENCH_TRACE")) std::printf("  position/alpha:%s\n", trace.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ornilo.exe\n", argv[0]);
        return 2;
    }
    DeleteFileA(settingsFile().c_str());
    Program program;
    if (!start(argv[1], program)) {
        std::fprintf(stderr, "cannot start %s with its dialog\n", argv[1]);
        return 1;
    }
    double fastest = -1;
    for (int run = 1; run <= 3; ++run) {
        double perStep =
            keyRun(("settings file free, run " + std::to_string(run)).c_str(), program.bar, program.slider, true);
        if (perStep >= 0 && (fastest < 0 || perStep < fastest)) fastest = perStep;
    }
    if (fastest >= 0) std::printf("RESULT slider %.2f\n", fastest);

    HANDLE reader = CreateFileA(settingsFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    for (int run = 1; run <= 2; ++run)
        keyRun(("held open, run " + std::to_string(run)).c_str(), program.bar, program.slider, true);
    CloseHandle(reader);

    SetFileAttributesA(settingsFile().c_str(), FILE_ATTRIBUTE_READONLY);
    for (int run = 1; run <= 2; ++run)
        keyRun(("write-protected, run " + std::to_string(run)).c_str(), program.bar, program.slider, false);
    SetFileAttributesA(settingsFile().c_str(), FILE_ATTRIBUTE_NORMAL);

    dragRun(program);
    stop(program);
    std::fflush(stdout);
    return 0;
}
