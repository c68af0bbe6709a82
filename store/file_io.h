// Whole-file reads and writes for the profile files. Plain standard C++;
// only replaceFile differs per system (see replace_file_*.cpp).
#pragma once
#include <cstdio>
#include <string>

// Reads every byte of path. False when the file cannot be opened.
bool readWholeFile(const std::string& path, std::string& bytes);

// Creates or empties path and writes bytes, flushed and closed before it
// returns. False when the file cannot be created or written completely.
bool writeWholeFile(const std::string& path, const std::string& bytes);

// Moves from over to in one step: a reader sees either the old or the new
// file, never a mixture and never none. False when the move failed; from
// is then removed, unless to is marked as an interrupted copy (see below):
// from is then its only whole copy, which completes it at a later read.
// On Windows, a file that another program holds open so that it cannot be
// renamed over, but may be written, gets the content copied into it; while
// that copy is incomplete the file's first byte is kInterruptedCopyMark,
// which no enciphered file begins with. A read-only file is never written.
bool replaceFile(const std::string& from, const std::string& to);
const char kInterruptedCopyMark = '\0';
// True when the file's first byte is kInterruptedCopyMark.
bool isMarkedMidCopy(const std::string& path);

bool deleteFile(const std::string& path);
// std::fopen and std::remove, per system like replaceFile: on Windows a
// profile folder whose name has no form in the ANSI code page is reached
// through the wide file functions.
std::FILE* openFile(const std::string& path, const char* mode);
bool removeFile(const std::string& path);
// True unless the file is known to be absent: a file that exists but cannot
// be opened (locked, no permission) counts as present, so that nothing
// mistakes it for a first run and overwrites it.
bool fileIsPresent(const std::string& path);

// Kill-test seam: when set, called at every boundary between the steps that
// change a file on disk (created, written, closed, replaced, deleted). The
// program leaves it null.
extern void (*fileStepHook)();
void fileStep();
