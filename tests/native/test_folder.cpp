/*
 * Gives each test its own directory under /tmp, makes it the profile directory and removes it
 * afterwards. The helpers read and write in binary mode, so line ends reach a test unchanged. The
 * enciphered variants work line by line on top of them, with CR LF left plain between the lines.
 */
#include "test_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "store/line_cipher.h"
#include "store/settings.h"

void TestFolder::SetUp()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/ornilo-store-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = std::string(name) + "/";
    setProfileDirectory(folder);
}

void TestFolder::TearDown()
{
    setProfileDirectory(std::string());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string readBytes(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, so tests that care about the difference also
    // call exists.
    if (!file)
        return bytes;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string decipheredText(const std::string& path)
{
    std::vector<std::string> lines = splitLines(readBytes(path));
    for (std::string& line : lines)
        line = decipherLine(line);
    return joinLines(lines);
}

void writeEnciphered(const std::string& path, const std::vector<std::string>& plainLines)
{
    std::string bytes;
    for (const std::string& line : plainLines)
        bytes += encipherLine(line) + "\r\n";
    writeBytes(path, bytes);
}
