// What a Windows test program under Wine does on the Unix side: Unix paths,
// shell commands, and files or folders made immutable (chattr +i), which is
// how a read-only file and a folder that cannot be written are made for a
// process that runs as root, whom plain permissions do not stop.
#pragma once
#include <windows.h>

#include <string>

// The Unix path (UTF-8) of a Windows path; "", with a test failure, when
// Wine cannot tell.
std::string unixPath(const std::string& windowsPath);

// A text in single quotes for the shell (Wine's command line would take
// double quotes for its own).
std::string singleQuoted(const std::string& text);

// Starts a shell command line (UTF-8) on the Unix side, which Wine gives no
// way to wait for; false, with a test failure, when it cannot be started.
bool startUnixShell(const std::string& commandLine);

// Runs a shell command line (UTF-8) on the Unix side and waits for it;
// false, with a test failure, unless it ended with code 0.
bool runUnix(const std::string& commandLine, DWORD timeoutMs = 20000);

// chattr +i / -i on the file or folder; true when it took effect.
bool setImmutable(const std::string& windowsPath, bool immutable);

// True when this file system lets the test make a file immutable at all.
bool immutableFilesWork(const std::string& folder);

// chattr +i on a file or folder (when wanted) until the end of the scope;
// the test fails when it cannot be undone.
class Immutable {
public:
    explicit Immutable(const std::string& windowsPath, bool wanted = true);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    // Whether it took effect.
    bool set() const { return set_; }

private:
    std::string path_;
    bool set_;
};
