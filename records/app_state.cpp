// The process-wide records, the program's folder and the orderly exit.
#include "records/app_state.h"

#include "platform/platform.h"

AppState appState;
Settings settings;
EntryTable entryTable;
LabelTable labelTable;

std::string programDirectory()
{
    std::string path = executablePath();
    std::string::size_type slash = path.find_last_of('\\');
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (directory.empty() || directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

void exitProgram()
{
    showDesktopIcons();  // a hung shell does not stop the exit
    releasePlatform();
    ExitProcess(0);
}
