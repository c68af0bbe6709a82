// Prints the mean cost of one saveSetting and of one readEntries (40
// entries) in a scratch profile folder. Usage: bench_store [iterations]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/entry_list.h"
#include "store/settings.h"

namespace {

double microsecondsSince(std::chrono::steady_clock::time_point start, int iterations)
{
    // Converting to a double duration keeps fractions of a microsecond: 5 ms over 2000 iterations
    // gives 2.5.
    std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number, and the clamp below turns that into 1, so the
    // division by iterations never sees zero.
    int iterations = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (iterations < 1)
        iterations = 1;

    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error) / "ornilo-bench";
    // Entries left by an interrupted run would otherwise add to the 40 appended below.
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::printf("cannot create %s\n", folder.string().c_str());
        return 1;
    }
    std::string profile = folder.string();
    // The separator is a wchar_t on Windows, hence the one-character narrow string.
    profile += std::string(1, std::filesystem::path::preferred_separator);
    setProfileDirectory(profile);

    Settings settings;
    loadSettings(settings);
    auto start = std::chrono::steady_clock::now();
    // The value cycles through 0 to 9, so with two or more iterations consecutive saves pass
    // different values.
    for (int k = 0; k < iterations; ++k)
        saveSetting("textur", k % 10);
    double save = microsecondsSince(start, iterations);

    // Filling the list stays untimed, because start is reset afterwards.
    for (int slot = 0; slot < 40; ++slot)
        appendEntry(slot, "C:\\Programme\\Hersteller\\Anwendung " + std::to_string(slot) + "\\programm.exe");
    EntryTable table;
    start = std::chrono::steady_clock::now();
    for (int k = 0; k < iterations; ++k)
        readEntries(table);
    double read = microsecondsSince(start, iterations);

    std::printf("iterations: %d\n", iterations);
    std::printf("saveSetting: %.1f us mean\n", save);
    // The count comes from the table after the last read, not from the loop bound.
    std::printf("readEntries (%d entries): %.1f us mean\n", table.count, read);

    std::filesystem::remove_all(folder, error);
    return 0;
}
