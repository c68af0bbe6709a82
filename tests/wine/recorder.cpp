// A launch target for the tests: appends one line about how it was started
// (process creation time, its own path, command line, current directory,
// the show command it was given or -1, its priority class) to the file
// named by ORNILO_RECORDER_LOG, then ends.
#include <windows.h>

#include <cstdio>
#include <string>

static std::string creationTime()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    unsigned long long ticks = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    char text[32];
    std::snprintf(text, sizeof text, "%020llu", ticks);
    return text;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char log[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("ORNILO_RECORDER_LOG", log, MAX_PATH)) {
        return 1;
    }
    char self[MAX_PATH] = "", directory[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, directory);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
    std::string line = creationTime() + "\t" + self + "\t" + GetCommandLineA() + "\t" + directory + "\t" +
                       std::to_string(show) + "\t" + std::to_string(GetPriorityClass(GetCurrentProcess())) + "\r\n";
    // Several recorders may start at once: wait for the file in turn.
    for (int attempt = 0; attempt < 500; ++attempt) {
        HANDLE file = CreateFileA(log, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            SetFilePointer(file, 0, nullptr, FILE_END);
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
            return 0;
        }
        Sleep(10);
    }
    return 2;
}
