#pragma once
#include <string>

// The file-system path of a shell special folder (a CSIDL value), without
// trailing blanks; empty when the shell cannot find the folder.
std::string specialFolderPath(int folder);
