// libFuzzer target: the per-line cipher and the text-file line rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/line_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Any text deciphers to at most floor(L/2) - 1 bytes and never a zero.
    std::string plain = decipherLine(bytes);
    if (plain.size() + 1 > bytes.size() / 2 + (bytes.size() < 2 ? 1 : 0) || plain.find('\0') != std::string::npos)
        std::abort();

    // A line comes back up to its first zero byte.
    std::string enciphered = encipherLine(bytes);
    if (enciphered.size() != 2 * bytes.size() + 2 || decipherLine(enciphered) != bytes.substr(0, bytes.find('\0')))
        std::abort();

    // Splitting what was joined gives the same lines again.
    std::vector<std::string> lines = splitLines(bytes);
    for (const std::string& line : lines)
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            std::abort();
    if (splitLines(joinLines(lines)) != lines)
        std::abort();
    return 0;
}
