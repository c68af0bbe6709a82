// Reader and writer of the INI-style preference dialect shared by the
// settings file (enciphered) and the language file (plain, read only).
#pragma once
#include <string>
#include <vector>

struct PreferenceLine {
    enum Kind { Group, Comment, Key } kind;
    std::string name;   // group name, comment text or key
    std::string value;  // key lines only
};

struct PreferenceFile {
    std::vector<PreferenceLine> lines;
    std::string path;
    std::string temporaryPath;  // non-empty: the file is kept enciphered
    bool isOpen = false;
    bool changed = false;
    bool utf8 = false;
    int currentGroup = -1;      // index of the current group line, -1 none
    bool groupMissing = false;  // selectGroup failed; writes create it
    std::string missingGroup;

    bool open(const std::string& filePath);
    bool create(const std::string& filePath);
    // Same, for a file kept enciphered at rest: deciphered in memory, and
    // written back enciphered through the temporary file by close().
    bool openEnciphered(const std::string& filePath, const std::string& temporary);
    bool createEnciphered(const std::string& filePath, const std::string& temporary);
    bool selectGroup(const std::string& name);
    int readNumber(const std::string& key, int defaultValue);
    std::string readText(const std::string& key, const std::string& defaultValue);
    void writeNumber(const std::string& key, int value);
    void writeText(const std::string& key, const std::string& value);
    void close();
};

// Optional sign, then digits up to the first non-digit; no digits give 0.
int parseNumber(const std::string& text);

// The one instance the program uses (settings and language file in turn).
extern PreferenceFile preferenceFile;
