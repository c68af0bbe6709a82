// Times how long programs take from process start until their top-level
// window is visible, and until they first wait for input (start-up done),
// alternating between them, and prints the fastest and median of each.
//   bench_startup_timer RUNS exe1 windowClass1 [exe2 windowClass2 ...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Keeps the trailing separator: "C:\b\a.exe" gives "C:\b\". Without a separator npos + 1 wraps to
// 0 and the result is empty.
std::string folderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/") + 1);
}

struct Timing {
    double visible = -1;  // ms to the visible window; negative on failure
    double idle = -1;     // ms until the program first waits for input
};

// Polls for the window about once a millisecond, so the visible time can be late by one round.
// Both times stay -1 if the process cannot be created, ends early or shows no window in 20 s. The
// program is closed or killed before the return, so that it does not run beside the next start.
Timing timeOneStart(const std::string& exe, const char* windowClass)
{
    Timing timing;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The quotes keep a path with spaces one argument.
    std::string commandLine = "\"" + exe + "\"";
    const double start = nowMs();
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folderOf(exe).c_str(), &startup, &info))
        return timing;
    HWND found = nullptr;
    for (;;) {
        found = visibleWindowOf(info.dwProcessId, windowClass);
        double ms = nowMs() - start;
        if (found) {
            timing.visible = ms;
            break;
        }
        // Checked after the look-up, so a window found on the last round still counts. The zero
        // timeout only asks whether the process has ended.
        if (ms > 20000 || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(1);
    }
    if (found) {
        WaitForInputIdle(info.hProcess, 20000);
        timing.idle = nowMs() - start;
        PostMessageA(found, WM_CLOSE, 0, 0);
    }
    // Without a window no WM_CLOSE was posted, so a program still running uses up these 5 s and is
    // then killed.
    if (WaitForSingleObject(info.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return timing;
}

// Sorts its own copy, so the caller's values stay in run order. Needs at least one value; 3, 1, 2,
// 10 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Whole pairs make argc even: RUNS and two programs give 1 + 1 + 4 = 6.
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s RUNS exe windowClass [exe windowClass ...]\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is no number; at least one run keeps the lists below from being
    // empty for min_element and median.
    int runs = std::max(1, std::atoi(argv[1]));
    int programs = (argc - 2) / 2;
    std::vector<std::vector<double>> times(programs), idle(programs);
    // One warm-up start each, not counted: the first start loads the files.
    for (int p = 0; p < programs; ++p) timeOneStart(argv[2 + 2 * p], argv[3 + 2 * p]);
    for (int run = 0; run < runs; ++run) {
        for (int p = 0; p < programs; ++p) {
            Timing t = timeOneStart(argv[2 + 2 * p], argv[3 + 2 * p]);
            // One failed start ends the whole benchmark, so a -1 never enters the figures.
            if (t.visible < 0) {
                std::fprintf(stderr, "%s: no visible %s window\n", argv[2 + 2 * p], argv[3 + 2 * p]);
                return 1;
            }
            times[p].push_back(t.visible);
            idle[p].push_back(t.idle);
            std::printf("run %2d  %-20s visible %7.1f ms   idle %7.1f ms\n", run + 1, argv[3 + 2 * p],
                        t.visible, t.idle);
        }
    }
    std::printf("\n");
    for (int p = 0; p < programs; ++p) {
        const char* name = argv[3 + 2 * p];
        double fastestVisible = *std::min_element(times[p].begin(), times[p].end());
        double fastestIdle = *std::min_element(idle[p].begin(), idle[p].end());
        std::printf("%-20s visible: fastest %7.1f ms, median %7.1f ms;  idle: fastest %7.1f ms, median %7.1f ms"
                    " (%d runs)\n",
                    name, fastestVisible, median(times[p]), fastestIdle, median(idle[p]), runs);
        std::printf("RESULT startup %s %.1f %.1f %.1f %.1f\n", name, fastestVisible, median(times[p]),
                    fastestIdle, median(idle[p]));
    }
    std::fflush(stdout);
    return 0;
}
