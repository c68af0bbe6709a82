#pragma once
#include <string>

// The shortcut in the user's Startup folder; empty when that folder cannot
// be found.
std::string autostartShortcutPath();
// The menu's mark: whether that shortcut is there, looked for without
// waiting long on a folder whose server does not answer.
bool autostartShortcutExists();
// True only for an existing file: a folder of that name does not count.
bool fileExists(const std::string& path);
void writeShortcut(const std::string& target, const std::string& shortcutFile, const std::string& workingDirectory,
                   const std::string& arguments, int showCommand, const std::string& description, int hotkey,
                   const std::string& iconFile, int iconIndex);
// The shortcut is there and Windows has not switched it off.
bool autostartOn();
void toggleAutostart();
