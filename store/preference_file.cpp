// The INI-style preference dialect: the file is parsed into an ordered line
// list, reads and writes work on that list, and close() writes it back only
// when something was written.
#include "store/preference_file.h"

#include <climits>

#include "store/file_io.h"
#include "store/line_cipher.h"

PreferenceFile preferenceFile;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (lowerAscii(a[k]) != lowerAscii(b[k]))
            return false;
    return true;
}

std::string trimTrailingBlanks(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// Single-byte text to UTF-8: every byte is the code point of the same value.
std::string toUtf8(const std::string& text)
{
    std::string out;
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// UTF-8 back to single-byte text; a malformed sequence or a code point
// above 255 gives the empty text.
std::string fromUtf8(const std::string& text)
{
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        unsigned char b = static_cast<unsigned char>(text[k]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        if ((b & 0xE0) != 0xC0 || k + 1 >= text.size())
            return std::string();
        unsigned char next = static_cast<unsigned char>(text[k + 1]);
        if ((next & 0xC0) != 0x80)
            return std::string();
        unsigned code = ((b & 0x1Fu) << 6) | (next & 0x3Fu);
        // An overlong form, or a character a single byte cannot hold.
        if (code < 0x80 || code > 0xFF)
            return std::string();
        out += static_cast<char>(code);
        ++k;
    }
    return out;
}

PreferenceLine parseLine(const std::string& line)
{
    PreferenceLine parsed;
    if (line[0] == ';') {
        parsed.kind = PreferenceLine::Comment;
        parsed.name = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
    } else if (line[0] == '[') {
        parsed.kind = PreferenceLine::Group;
        std::size_t close = line.find(']');
        parsed.name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        parsed.kind = PreferenceLine::Key;
        std::size_t equals = line.find('=');
        parsed.name = trimTrailingBlanks(line.substr(0, equals));
        if (equals != std::string::npos) {
            std::size_t start = equals + 1;
            while (start < line.size() && isBlank(line[start]))
                ++start;
            parsed.value = line.substr(start);
        }
    }
    return parsed;
}

// Blank lines and lines of blanks only leave nothing behind.
void parseText(PreferenceFile& file, const std::string& bytes)
{
    std::size_t k = 0;
    std::size_t n = bytes.size();
    if (n > 2 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.utf8 = true;
        k = 3;
    }
    while (k < n) {
        while (k < n && (bytes[k] == '\r' || bytes[k] == '\n' || isBlank(bytes[k])))
            ++k;
        std::size_t end = k;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end > k)
            file.lines.push_back(parseLine(bytes.substr(k, end - k)));
        k = end;
    }
}

std::vector<std::string> renderLines(const PreferenceFile& file)
{
    std::vector<std::string> out;
    for (const PreferenceLine& line : file.lines) {
        switch (line.kind) {
        case PreferenceLine::Group:
            out.push_back("[" + line.name + "]");
            break;
        case PreferenceLine::Comment:
            out.push_back("; " + line.name);
            break;
        case PreferenceLine::Key:
            out.push_back(line.name + " = " + line.value);
            break;
        }
    }
    return out;
}

void resetState(PreferenceFile& file, const std::string& path, const std::string& temporary)
{
    file.lines.clear();
    file.path = path;
    file.temporaryPath = temporary;
    file.isOpen = false;
    file.changed = false;
    file.utf8 = false;
    file.currentGroup = -1;
    file.groupMissing = false;
    file.missingGroup.clear();
}

// The current group's section: from after its group line (or the file's
// start) up to the next group line (or the end).
void sectionBounds(const PreferenceFile& file, std::size_t& first, std::size_t& end)
{
    first = file.currentGroup < 0 ? 0 : static_cast<std::size_t>(file.currentGroup) + 1;
    end = first;
    while (end < file.lines.size() && file.lines[end].kind != PreferenceLine::Group)
        ++end;
}

int findKey(const PreferenceFile& file, const std::string& key)
{
    if (!file.isOpen || file.groupMissing)
        return -1;
    std::string wanted = file.utf8 ? toUtf8(key) : key;
    std::size_t first, end;
    sectionBounds(file, first, end);
    for (std::size_t k = first; k < end; ++k)
        if (file.lines[k].kind == PreferenceLine::Key && sameName(file.lines[k].name, wanted))
            return static_cast<int>(k);
    return -1;
}

void writeValue(PreferenceFile& file, const std::string& key, const std::string& value)
{
    if (!file.isOpen)
        return;
    if (file.groupMissing) {
        PreferenceLine group;
        group.kind = PreferenceLine::Group;
        group.name = file.utf8 ? toUtf8(file.missingGroup) : file.missingGroup;
        file.lines.push_back(group);
        file.currentGroup = static_cast<int>(file.lines.size()) - 1;
        file.groupMissing = false;
        file.missingGroup.clear();
    }
    std::string storedKey = file.utf8 ? toUtf8(key) : key;
    std::string storedValue = file.utf8 ? toUtf8(value) : value;
    int found = findKey(file, key);
    if (found >= 0) {
        file.lines[static_cast<std::size_t>(found)].name = storedKey;
        file.lines[static_cast<std::size_t>(found)].value = storedValue;
    } else {
        std::size_t first, end;
        sectionBounds(file, first, end);
        PreferenceLine line;
        line.kind = PreferenceLine::Key;
        line.name = storedKey;
        line.value = storedValue;
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(end), line);
    }
    file.changed = true;
}

}  // namespace

// Optional sign, then digits up to the first non-digit; no digits give 0.
// Values beyond the 32-bit range are clamped to INT_MIN or INT_MAX.
int parseNumber(const std::string& text)
{
    std::size_t k = 0;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
        negative = text[k] == '-';
        ++k;
    }
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        magnitude = magnitude * 10 + (text[k] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

bool PreferenceFile::open(const std::string& filePath)
{
    close();
    std::string bytes;
    if (!readWholeFile(filePath, bytes))
        return false;
    resetState(*this, filePath, std::string());
    parseText(*this, bytes);
    isOpen = true;
    return true;
}

bool PreferenceFile::create(const std::string& filePath)
{
    close();
    if (!writeWholeFile(filePath, std::string()))
        return false;
    resetState(*this, filePath, std::string());
    isOpen = true;
    return true;
}

bool PreferenceFile::openEnciphered(const std::string& filePath, const std::string& temporary)
{
    close();
    std::vector<std::string> plain;
    if (!readEncipheredLines(filePath, temporary, plain))
        return false;
    resetState(*this, filePath, temporary);
    parseText(*this, joinLines(plain));
    isOpen = true;
    return true;
}

// Nothing reaches the disk before close(), so a kill in between leaves the
// previous file (or none) rather than an empty one.
bool PreferenceFile::createEnciphered(const std::string& filePath, const std::string& temporary)
{
    close();
    resetState(*this, filePath, temporary);
    isOpen = true;
    changed = true;
    return true;
}

bool PreferenceFile::selectGroup(const std::string& name)
{
    currentGroup = -1;
    groupMissing = false;
    missingGroup.clear();
    if (name.empty())
        return true;
    std::string wanted = utf8 ? toUtf8(name) : name;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].kind == PreferenceLine::Group && sameName(lines[k].name, wanted)) {
            currentGroup = static_cast<int>(k);
            return true;
        }
    }
    groupMissing = true;
    missingGroup = name;
    return false;
}

int PreferenceFile::readNumber(const std::string& key, int defaultValue)
{
    int found = findKey(*this, key);
    if (found < 0)
        return defaultValue;
    return parseNumber(lines[static_cast<std::size_t>(found)].value);
}

std::string PreferenceFile::readText(const std::string& key, const std::string& defaultValue)
{
    int found = findKey(*this, key);
    if (found < 0)
        return defaultValue;
    std::string value = trimTrailingBlanks(lines[static_cast<std::size_t>(found)].value);
    return utf8 ? fromUtf8(value) : value;
}

// std::to_string rather than a printf: the printf of the Windows runtime
// brings its whole floating-point formatter.
void PreferenceFile::writeNumber(const std::string& key, int value)
{
    writeValue(*this, key, std::to_string(value));
}

void PreferenceFile::writeText(const std::string& key, const std::string& value)
{
    writeValue(*this, key, value);
}

// A UTF-8 file keeps its byte-order mark when written back, and a single-
// byte file never gains one.
void PreferenceFile::close()
{
    if (isOpen && changed) {
        std::string bytes = joinLines(renderLines(*this));
        if (utf8)
            bytes.insert(0, "\xEF\xBB\xBF");
        else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.insert(0, " ");  // else the file would read back as UTF-8
        if (!temporaryPath.empty())
            writeEncipheredLines(path, temporaryPath, splitLines(bytes));
        else
            writeWholeFile(path, bytes);
    }
    resetState(*this, std::string(), std::string());
}
