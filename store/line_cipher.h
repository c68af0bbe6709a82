// The enciphered-at-rest form of the settings and entry list files:
// every plain line becomes upper-case hex of its RC4 (empty key) bytes + "00".
#pragma once
#include <string>
#include <vector>

std::string encipherLine(const std::string& plain);
std::string decipherLine(const std::string& enciphered);

// Text-file line rules: a line ends at CR, LF, CR LF or a zero byte; the
// last line needs no end; an end at the very end adds no empty line.
std::vector<std::string> splitLines(const std::string& bytes);
// Each line followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

bool encipherFile(const std::string& source, const std::string& destination);
bool decipherFile(const std::string& source, const std::string& destination);
void encipherInPlace(const std::string& file, const std::string& temporary);
void decipherInPlace(const std::string& file, const std::string& temporary);

// The write-through used by the settings and entry list files. The plain
// form never reaches the disk: lines are deciphered in memory, and a new
// version is written enciphered to the temporary file and then moved over
// the real one, so a kill at any instant leaves the old or the new file.
bool readEncipheredLines(const std::string& file, std::vector<std::string>& plainLines);
// The same, first completing a copy into the file that a kill interrupted
// (see replaceFile) from the temporary file. False also when such a copy
// cannot be completed now (nothing may then write the temporary file), and
// for a marked file without its temporary file, which is damaged.
bool readEncipheredLines(const std::string& file, const std::string& temporary,
                         std::vector<std::string>& plainLines);
bool writeEncipheredLines(const std::string& file, const std::string& temporary,
                          const std::vector<std::string>& plainLines);

// A damaged file (marked as an interrupted copy with no temporary file to
// complete it, or all zeros) is renamed to file + ".damaged" (".damaged2",
// ... when that name is taken; an earlier one is never replaced), so that
// its bytes stay on disk and the caller goes on as without the file. True
// when it was set aside; a file that cannot be read or moved stays.
bool setAsideIfDamaged(const std::string& file, const std::string& temporary);
// The name the nth damaged copy of file gets (n from 1).
std::string damagedCopyName(const std::string& file, int n);
