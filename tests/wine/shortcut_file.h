// Shortcut files for the tests of both Windows test programs, written
// through the shell link object as Explorer would write them.
#pragma once

#include <windows.h>

#include <string>

// What goes into a shortcut: its target, or instead the shell folder My
// Computer, which has no file-system path; every other field only where it
// is given.
struct ShortcutFields {
    std::wstring target;
    bool myComputer = false;
    std::string arguments;
    std::string workingDirectory;
    std::string description;
    std::string iconFile;
    int iconIndex = 0;
    WORD hotkey = 0;
};

// Writes the shortcut file (its name in the ANSI code page); false, with a
// test failure, when the shell link object could not.
bool writeShortcutFile(const std::string& file, const ShortcutFields& fields);
