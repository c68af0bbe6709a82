#pragma once
#include <string>

// CSIDL values of the shell folders the program asks for.
const int kFolderDocuments = 5;
const int kFolderStartup = 7;

// ExitWindowsEx modes of the three exit entries; never with a force flag.
const unsigned kExitLogOff = 0;
const unsigned kExitShutDown = 1;
const unsigned kExitRestart = 2;

void launchSlot(int gadget);
void launchTarget(const std::string& target);
void runProgram(const std::string& file, const std::string& parameters, const std::string& directory);
void exitWindows(unsigned mode);
std::string specialFolderPath(int folder);
// Menu items 50 to 52: the address comes from the language file.
void openWebPage(int item);
