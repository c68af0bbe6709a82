// RC4 with the empty key, restarted for every line, written as upper-case
// hex with a trailing "00" for the line's terminating zero byte. It only
// hides the files from casual reading.
#include "store/line_cipher.h"

#include <cstdio>
#include <cstring>

#include "store/file_io.h"

namespace {

struct Keystream {
    unsigned char s[256];
    unsigned i = 0;
    unsigned j = 0;
};

// Key schedule with 256 zero key bytes (the same as the one-byte key 0).
// The key never changes, so the scheduled permutation is built once.
struct ScheduledState {
    unsigned char s[256];
    ScheduledState()
    {
        for (unsigned x = 0; x < 256; ++x)
            s[x] = static_cast<unsigned char>(x);
        unsigned j = 0;
        for (unsigned i = 0; i < 256; ++i) {
            j = (j + s[i]) & 255;
            unsigned char t = s[i];
            s[i] = s[j];
            s[j] = t;
        }
    }
};

void startKeystream(Keystream& ks)
{
    static const ScheduledState scheduled;
    std::memcpy(ks.s, scheduled.s, sizeof ks.s);
    ks.i = 0;
    ks.j = 0;
}

unsigned char nextKeyByte(Keystream& ks)
{
    ks.i = (ks.i + 1) & 255;
    ks.j = (ks.j + ks.s[ks.i]) & 255;
    unsigned char t = ks.s[ks.i];
    ks.s[ks.i] = ks.s[ks.j];
    ks.s[ks.j] = t;
    return ks.s[(ks.s[ks.i] + ks.s[ks.j]) & 255];
}

// A character outside the hex digits counts as 0: such a line can only come
// from a damaged or hand-edited file, and any byte will do there.
unsigned hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return 0;
}

typedef std::string (*LineTransform)(const std::string&);

bool transformFile(const std::string& source, const std::string& destination, LineTransform transform)
{
    std::string bytes;
    if (!readWholeFile(source, bytes))
        return false;
    std::vector<std::string> lines = splitLines(bytes);
    for (std::string& line : lines)
        line = transform(line);
    return writeWholeFile(destination, joinLines(lines));
}

// A failed first step must never let a stale temporary file of an earlier,
// interrupted run be copied over the real file, so it is deleted instead.
void transformInPlace(const std::string& file, const std::string& temporary, LineTransform transform)
{
    if (!transformFile(file, temporary, transform))
        deleteFile(temporary);
    else if (replaceFile(temporary, file))
        fileStep();
}

}  // namespace

std::string encipherLine(const std::string& plain)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(plain.size() * 2 + 2);
    Keystream ks;
    startKeystream(ks);
    for (char c : plain) {
        unsigned char b = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ nextKeyByte(ks));
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    out += "00";
    return out;
}

std::string decipherLine(const std::string& enciphered)
{
    std::string out;
    std::size_t pairs = enciphered.size() / 2;
    if (pairs == 0)
        return out;
    Keystream ks;
    startKeystream(ks);
    // The last pair stands for the terminating zero and is dropped.
    for (std::size_t k = 0; k + 1 < pairs; ++k) {
        unsigned value = hexValue(enciphered[2 * k]) * 16 + hexValue(enciphered[2 * k + 1]);
        unsigned char b = static_cast<unsigned char>(value ^ nextKeyByte(ks));
        if (b == 0)
            break;
        out += static_cast<char>(b);
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t n = bytes.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
            ++end;
        lines.push_back(bytes.substr(start, end - start));
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            end += 2;
        else if (end < n)
            end += 1;
        start = end;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += line.size() + 2;
    out.reserve(total);
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool encipherFile(const std::string& source, const std::string& destination)
{
    return transformFile(source, destination, encipherLine);
}

bool decipherFile(const std::string& source, const std::string& destination)
{
    return transformFile(source, destination, decipherLine);
}

void encipherInPlace(const std::string& file, const std::string& temporary)
{
    transformInPlace(file, temporary, encipherLine);
}

void decipherInPlace(const std::string& file, const std::string& temporary)
{
    transformInPlace(file, temporary, decipherLine);
}

namespace {

void decipherLines(const std::string& bytes, std::vector<std::string>& plainLines)
{
    plainLines = splitLines(bytes);
    for (std::string& line : plainLines)
        line = decipherLine(line);
}

}  // namespace

bool readEncipheredLines(const std::string& file, std::vector<std::string>& plainLines)
{
    plainLines.clear();
    std::string bytes;
    if (!readWholeFile(file, bytes))
        return false;
    decipherLines(bytes, plainLines);
    return true;
}

// The temporary file of an interrupted copy was complete before the copy
// began. A marked file without one holds no list to trust (its zero byte
// would shift every later line), so it reads as damaged: no lines, and
// nothing written over it.
bool readEncipheredLines(const std::string& file, const std::string& temporary,
                         std::vector<std::string>& plainLines)
{
    plainLines.clear();
    std::string bytes;
    if (!readWholeFile(file, bytes))
        return false;
    if (!bytes.empty() && bytes[0] == kInterruptedCopyMark) {
        std::string complete;
        if (!readWholeFile(temporary, complete) || !replaceFile(temporary, file) || !readWholeFile(file, bytes))
            return false;
        fileStep();
    }
    decipherLines(bytes, plainLines);
    return true;
}

bool writeEncipheredLines(const std::string& file, const std::string& temporary,
                          const std::vector<std::string>& plainLines)
{
    std::string bytes;
    for (const std::string& line : plainLines) {
        bytes += encipherLine(line);
        bytes += "\r\n";
    }
    if (!writeWholeFile(temporary, bytes)) {
        deleteFile(temporary);
        return false;
    }
    if (!replaceFile(temporary, file))
        return false;
    fileStep();
    return true;
}

std::string damagedCopyName(const std::string& file, int n)
{
    return file + ".damaged" + (n > 1 ? std::to_string(n) : std::string());
}

namespace {

const int kDamagedCopyNames = 100;

}  // namespace

// Called at the start, before the first read: the program then finds no
// file and writes a whole new one, as on its first start.
bool setAsideIfDamaged(const std::string& file, const std::string& temporary)
{
    std::string bytes;
    if (!readWholeFile(file, bytes) || bytes.empty() || bytes[0] != kInterruptedCopyMark)
        return false;
    if (fileIsPresent(temporary))
        return false;
    for (int n = 1; n <= kDamagedCopyNames; ++n) {
        const std::string kept = damagedCopyName(file, n);
        if (fileIsPresent(kept))
            continue;
        bool moved = std::rename(file.c_str(), kept.c_str()) == 0;
        fileStep();
        return moved;
    }
    return false;
}
