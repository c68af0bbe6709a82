// Runs store operations on the profile files for the file replace tests,
// which kill it: replace_worker <profile folder without its last backslash>
// <progress mapping> loop
// runs operation 1, 2, ... until killed; replace_worker <folder> <mapping>
// stop <n> <k> runs operation k and ends itself at its n-th file step, as a
// kill there would.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "store/file_io.h"
#include "tests/wine/replace_workload.h"

namespace {

int stepsLeft = 0;

void endAtStep()
{
    if (--stepsLeft == 0)
        TerminateProcess(GetCurrentProcess(), 42);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    setProfileDirectory(std::string(argv[1]) + "\\");
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[2]);
    workload::Progress* progress = mapping ? static_cast<workload::Progress*>(
                                                 MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(workload::Progress)))
                                           : nullptr;
    if (!progress)
        return 3;
    if (std::strcmp(argv[3], "stop") == 0 && argc == 6) {
        stepsLeft = std::atoi(argv[4]);
        fileStepHook = endAtStep;
        workload::operation(std::atoi(argv[5]));
        return 0;
    }
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    for (int k = 1;; ++k) {
        progress->started = k;
        QueryPerformanceCounter(&begin);
        workload::operation(k);
        QueryPerformanceCounter(&end);
        progress->lastMicroseconds = static_cast<LONG>((end.QuadPart - begin.QuadPart) * 1000000 / frequency.QuadPart);
        progress->finished = k;
    }
}
