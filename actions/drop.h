#pragma once
#include <string>

// What a shell shortcut holds; the program uses only targetPath.
struct ShortcutInfo {
    int iconIndex = 0;
    int showCommand = 0;
    int hotkeyKey = 0;
    int hotkeyModifiers = 0;
    std::string targetPath;  // empty when it points to no file-system object
    std::string description;
    std::string workingDirectory;
    std::string arguments;
    std::string iconPath;
    bool advertised = false;  // an installer's shortcut: the shell starts it
};

bool readShortcut(const std::string& path, ShortcutInfo& info);
// Adds the pending dropped path to slot k when the slot is free and the
// path is a shortcut, a program or a folder.
void applyDrop(int slot);
