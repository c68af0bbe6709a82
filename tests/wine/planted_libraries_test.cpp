// Libraries with system names lying beside ornilo.exe (as in a Downloads
// folder) are never loaded: the sound library, the common controls, the
// shell and COM all come from the system folder, at their first use.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

const int kExitItem = 0;
const int kTransparencyItem = 1;
const char* const kPlantedNames[] = {"winmm.dll", "comctl32.dll", "shell32.dll", "ole32.dll"};

// The folder of this test program, where the marker libraries are built.
std::string testFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return folderOf(path);
}

// Whether an exe is i686 (its PE header's machine field).
bool is32BitExe(const std::string& exe)
{
    std::string bytes;
    if (!readWholeFile(exe, bytes) || bytes.size() < 0x40) return false;
    const DWORD header = *reinterpret_cast<const DWORD*>(bytes.data() + 0x3C);
    if (header + 6 > bytes.size()) return false;
    return *reinterpret_cast<const WORD*>(bytes.data() + header + 4) == IMAGE_FILE_MACHINE_I386;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The full path of each loaded module with one of these names, in lower case.
std::vector<std::string> loadedPaths(DWORD pid)
{
    std::vector<std::string> paths;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return paths;
    HMODULE modules[512];
    DWORD bytes = 0;
    if (EnumProcessModulesEx(process, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) {
        for (DWORD k = 0; k < bytes / sizeof(HMODULE) && k < 512; ++k) {
            char name[MAX_PATH] = "";
            if (GetModuleFileNameExA(process, modules[k], name, MAX_PATH)) paths.push_back(lowerCase(name));
        }
    }
    CloseHandle(process);
    return paths;
}

std::string pathOf(const std::vector<std::string>& paths, const std::string& name)
{
    for (const std::string& path : paths) {
        if (path.size() > name.size() && path.compare(path.size() - name.size() - 1, std::string::npos, "\\" + name) == 0)
            return path;
    }
    return "<not loaded>";
}

class PlantedLibraries : public OrniloTest {};

TEST_F(PlantedLibraries, BesideTheProgramAreNeverLoaded)
{
    ProgramCopy copy(true);
    const std::string folder = folderOf(copy.exe());
    const std::string marker = testFolder() + (is32BitExe(copy.exe()) ? "library_marker32.dll" : "library_marker64.dll");
    for (const char* name : kPlantedNames) {
        ASSERT_TRUE(CopyFileA(marker.c_str(), (folder + name).c_str(), FALSE)) << marker << " -> " << folder << name;
    }
    TempFolder files("Ornilo Bibliotheken");
    const std::string program = placeRecorder(files.path(), "Rechner.exe");
    const std::string shortcut = files.path() + "Rechner.lnk";
    writeShortcut(shortcut, program, "", files.path());
    writeSettingsLines(settingsWith({{"sound", "1"}}));

    Program bar(copy.exe());
    HWND window = bar.waitForBar();
    ASSERT_NE(window, nullptr);
    // A slide with its sound, the transparency window, a dropped shortcut.
    ASSERT_TRUE(slideIn(window));
    PostMessageA(window, WM_COMMAND, kTransparencyItem, 0);
    EXPECT_TRUE(waitUntil([&] { return bar.window("OrniloDialog", "Transparenz") != nullptr; }, 5000))
        << "no transparency window";
    POINT at = slotCentre(window, 3);
    ASSERT_EQ(dropFiles(at.x, at.y, {shortcut}), "ok");
    EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf({{"3", program}}); }, 5000))
        << "the shortcut was not stored";

    // Each was needed, and came from the system.
    const std::vector<std::string> paths = loadedPaths(bar.pid());
    ASSERT_NE(pathOf(paths, "user32.dll"), "<not loaded>") << "the modules of the program cannot be read";
    for (const char* name : kPlantedNames) {
        const std::string path = pathOf(paths, name);
        EXPECT_NE(path, "<not loaded>") << name << " was not needed: the run does not test it";
        EXPECT_NE(folderOf(path), lowerCase(folder)) << name << " was loaded from the program's folder";
    }
    PostMessageA(window, WM_COMMAND, kExitItem, 0);
    expectEndsWithZero(bar);
    for (const char* name : kPlantedNames) {
        EXPECT_FALSE(fileExists(folder + name + ".loaded")) << "the " << name << " beside the program was loaded";
    }
}

}  // namespace
