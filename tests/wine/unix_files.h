// What a Windows test program under Wine cannot do through Windows alone:
// make a file or folder immutable on the Unix side (chattr +i), which is how
// a read-only file and a folder that cannot be written are made for a
// process that runs as root, whom plain permissions do not stop.
#pragma once
#include <string>

// The Unix path of a Windows path, or "" when Wine cannot tell.
std::string unixPathOf(const std::string& windowsPath);

// Runs a Unix program (an absolute path) with arguments and waits for it;
// true when it ran and ended with code 0.
bool runUnixProgram(const std::string& program, const std::string& arguments);

// chattr +i / -i on the file or folder; true when it took effect.
bool setImmutable(const std::string& windowsPath, bool immutable);

// True when this file system lets the test make a file immutable at all.
bool immutableFilesWork(const std::string& folder);
