// Shell special folders by their CSIDL number.
#include "actions/special_folder.h"

#include <windows.h>
#include <shlobj.h>

std::string specialFolderPath(int folder)
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, folder, &list) != S_OK || !list) {
        return std::string();
    }
    char path[MAX_PATH + 1] = "";
    BOOL found = SHGetPathFromIDListA(list, path);
    // The shell hands the list over to its caller, so it is freed before the check, on both
    // outcomes.
    CoTaskMemFree(list);
    // A virtual folder has a list but no file-system path.
    if (!found) {
        return std::string();
    }
    std::string text = path;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}
