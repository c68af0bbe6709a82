// The enciphered line form and the text-file line rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/line_cipher.h"
#include "test_folder.h"

namespace {

// RC4 as commonly defined, keyed with the single byte 0x00: an independent
// reference for lines longer than the published keystream bytes.
std::string referenceRc4Hex(const std::string& plain)
{
    // Key setup: the table starts as 0 to 255 in order and is then shuffled. The key byte is zero,
    // so only the table's own values move j.
    unsigned char s[256];
    for (int x = 0; x < 256; ++x)
        s[x] = static_cast<unsigned char>(x);
    const unsigned char key[1] = {0};
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 1]) % 256;
        std::swap(s[i], s[j]);
    }
    std::string hex;
    char pair[3];
    for (int n = 0, i = 0, j = 0; n < static_cast<int>(plain.size()); ++n) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would spoil the two hex digits.
        unsigned b = static_cast<unsigned char>(plain[n]) ^ s[(s[i] + s[j]) % 256];
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    // The terminator is added as plain digits and is not XORed with the keystream.
    return hex + "00";
}

TEST(LineCipher, KeystreamStartsWithTheKnownBytes)
{
    // Zero bytes XOR the keystream give the keystream itself.
    EXPECT_EQ(encipherLine(std::string(16, '\0')), "DE188941A3375D3A8A061E67576E926D00");
}

TEST(LineCipher, KnownLines)
{
    // Worked through with the first keystream bytes DE 18 89: 61^DE = BF, 62^18 = 7A, 63^89 = EA,
    // then the terminator 00.
    EXPECT_EQ(encipherLine("abc"), "BF7AEA00");
    EXPECT_EQ(encipherLine(""), "00");
    EXPECT_EQ(encipherLine("a"), "BF00");
    // Each line starts a fresh keystream: after other lines, "abc" still
    // gives the same known bytes.
    encipherLine("a longer line before it");
    EXPECT_EQ(encipherLine("abc"), "BF7AEA00");
}

TEST(LineCipher, DecipherCases)
{
    // Of L characters floor(L/2) pairs count, and the last of these is dropped unread. "BF7AEA0"
    // has 7 characters, so 3 pairs, and EA is dropped, leaving "ab". In "BF187AEA00" the second
    // pair gives 18^18 = 0, which ends the line before the valid pairs behind it.
    struct Case {
        const char* enciphered;
        std::string plain;
    } cases[] = {
        {"BF7AEA00", "abc"},
        {"bf7aea00", "abc"},   // lower-case digits
        {"Bf7aEA00", "abc"},
        {"BF7AEA00F", "abc"},  // a last single character is ignored
        {"BF7AEA0", "ab"},     // the last whole pair is always the terminator
        {"BF7AEA", "ab"},
        {"00", ""},
        {"", ""},
        {"0", ""},             // one character
        {"B", ""},
        {"BF00", "a"},
        {"DE00", ""},          // a zero byte ends the line
        {"BF187AEA00", "a"},   // ... also in the middle
    };
    for (const Case& c : cases)
        EXPECT_EQ(decipherLine(c.enciphered), c.plain) << c.enciphered;
}

TEST(LineCipher, LongLinesAndHighBytesRoundTrip)
{
    // More than 256 characters, so that the keystream index wraps round to 0 within the line. The
    // size is 2 * 300 digits plus 2 for the terminator.
    std::string line300;
    for (int k = 0; k < 300; ++k)
        line300 += static_cast<char>('A' + k % 26);
    std::string enciphered = encipherLine(line300);
    EXPECT_EQ(enciphered.size(), 602u);
    EXPECT_EQ(enciphered.substr(600), "00");
    EXPECT_EQ(enciphered, referenceRc4Hex(line300));
    EXPECT_EQ(decipherLine(enciphered), line300);

    // Starts at 1 because a zero byte would end the line when it is deciphered.
    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += static_cast<char>(b);
    EXPECT_EQ(encipherLine(allBytes), referenceRc4Hex(allBytes));
    EXPECT_EQ(decipherLine(encipherLine(allBytes)), allBytes);

    std::string path = "C:\\Programme\\Spiele\\Sch\xE4" "ch \xDC\xFF.exe";
    EXPECT_EQ(decipherLine(encipherLine(path)), path);
}

TEST(LineCipher, EncipheredLinesAreUpperCaseHex)
{
    // Lower-case digits are accepted when reading but must not be written, as other tests compare
    // the enciphered files byte for byte.
    std::string enciphered = encipherLine("C:\\Programme\\x.exe \x80\xFE");
    for (char c : enciphered)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << enciphered;
}

TEST(LineRules, SplitCases)
{
    typedef std::vector<std::string> Lines;
    // CR LF is one line end, but LF CR is two and so leaves an empty line between. A zero byte
    // also ends a line, and an LF after it ends another. A line end at the very end of the text
    // opens no further line. The texts with a zero byte need their length given, as the string
    // would otherwise stop there.
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {std::string("a\0b", 3), {"a", "b"}},
        {std::string("a\0\nb", 4), {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
    // The last line gets its line end too. No lines give no bytes, which keeps an empty list apart
    // from a list of one empty line, "\r\n".
    EXPECT_EQ(joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(joinLines({}), "");
}

class CipherFiles : public TestFolder {};

TEST_F(CipherFiles, LineEndsAllGiveTheSameEncipheredFile)
{
    const std::string expected = "BF7AEA00\r\n00\r\nBF00\r\n";
    // Each source holds the three lines "abc", "" and "a", with or without a final line end. The
    // way back writes CR LF throughout, so it restores the lines but not the source's own line
    // ends.
    const char* sources[] = {"abc\r\n\r\na\r\n", "abc\n\na\n", "abc\r\ra", "abc\n\r\na"};
    for (const char* source : sources) {
        writeBytes(path("plain.txt"), source);
        ASSERT_TRUE(encipherFile(path("plain.txt"), path("enc.txt")));
        EXPECT_EQ(readBytes(path("enc.txt")), expected) << testing::PrintToString(source);
        ASSERT_TRUE(decipherFile(path("enc.txt"), path("back.txt")));
        EXPECT_EQ(readBytes(path("back.txt")), "abc\r\n\r\na\r\n");
    }
}

TEST_F(CipherFiles, EmptyFileStaysEmpty)
{
    writeBytes(path("plain.txt"), "");
    ASSERT_TRUE(encipherFile(path("plain.txt"), path("enc.txt")));
    EXPECT_TRUE(exists(path("enc.txt")));
    // No lines means no terminator either: a "00" here would read back as one empty line.
    EXPECT_EQ(readBytes(path("enc.txt")), "");
    ASSERT_TRUE(decipherFile(path("enc.txt"), path("back.txt")));
    EXPECT_EQ(readBytes(path("back.txt")), "");
}

TEST_F(CipherFiles, ExistingDestinationIsEmptiedFirst)
{
    writeBytes(path("plain.txt"), "abc");
    // Far longer than the 10 bytes written next, so a destination that was not cut down would show
    // its old tail.
    writeBytes(path("enc.txt"), std::string(5000, 'x'));
    ASSERT_TRUE(encipherFile(path("plain.txt"), path("enc.txt")));
    EXPECT_EQ(readBytes(path("enc.txt")), "BF7AEA00\r\n");
}

TEST_F(CipherFiles, MissingSourceOrUncreatableDestinationFails)
{
    // A missing source has to fail before the destination is created, which the check for enc.txt
    // below shows.
    EXPECT_FALSE(encipherFile(path("missing.txt"), path("enc.txt")));
    EXPECT_FALSE(decipherFile(path("missing.txt"), path("enc.txt")));
    EXPECT_FALSE(exists(path("enc.txt")));

    writeBytes(path("plain.txt"), "abc");
    EXPECT_FALSE(encipherFile(path("plain.txt"), path("no-such-folder/enc.txt")));
}

TEST_F(CipherFiles, InPlaceStepsRoundTrip)
{
    // The second path is the temporary file of the step and must be gone after each call. Going
    // there and back turns the lone LFs into CR LF and gives the last line an end it did not have.
    writeBytes(path("f"), "abc\n\nC:\\Sch\xE4" "ch.exe");
    encipherInPlace(path("f"), path("f2"));
    EXPECT_EQ(readBytes(path("f")), "BF7AEA00\r\n00\r\n" + encipherLine("C:\\Sch\xE4" "ch.exe") + "\r\n");
    EXPECT_FALSE(exists(path("f2")));
    decipherInPlace(path("f"), path("f2"));
    EXPECT_EQ(readBytes(path("f")), "abc\r\n\r\nC:\\Sch\xE4" "ch.exe\r\n");
    EXPECT_FALSE(exists(path("f2")));
}

TEST_F(CipherFiles, StaleTemporaryFileIsNeverCopiedOverTheFile)
{
    // A missing file stays missing and the leftover is removed.
    writeBytes(path("f2"), "BF7AEA00\r\n");
    decipherInPlace(path("f"), path("f2"));
    EXPECT_FALSE(exists(path("f")));
    EXPECT_FALSE(exists(path("f2")));

    // The same holds when enciphering: f2 must not be taken for the content of the missing f.
    writeBytes(path("f2"), "stale");
    encipherInPlace(path("f"), path("f2"));
    EXPECT_FALSE(exists(path("f")));
    EXPECT_FALSE(exists(path("f2")));

    // An existing file wins over the leftover.
    writeBytes(path("f"), "BF00\r\n");
    // The leftover is longer than the real content, so the result "a" can only come from f itself.
    writeBytes(path("f2"), "stale\r\n");
    decipherInPlace(path("f"), path("f2"));
    EXPECT_EQ(readBytes(path("f")), "a\r\n");
}

TEST_F(CipherFiles, EncipheredLinesInMemory)
{
    std::vector<std::string> lines;
    // A missing file is reported by the return value, which tells it apart from an empty file with
    // no lines.
    EXPECT_FALSE(readEncipheredLines(path("f"), lines));
    EXPECT_TRUE(lines.empty());

    // A leftover under the temporary name must neither block the write nor end up in the result.
    writeBytes(path("f2"), "stale");
    ASSERT_TRUE(writeEncipheredLines(path("f"), path("f2"), {"abc", "", "a"}));
    EXPECT_EQ(readBytes(path("f")), "BF7AEA00\r\n00\r\nBF00\r\n");
    EXPECT_FALSE(exists(path("f2")));
    ASSERT_TRUE(readEncipheredLines(path("f"), lines));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(lines, (std::vector<std::string>{"abc", "", "a"}));

    // Writing no lines leaves an empty file behind instead of removing it.
    ASSERT_TRUE(writeEncipheredLines(path("f"), path("f2"), {}));
    EXPECT_TRUE(exists(path("f")));
    EXPECT_EQ(readBytes(path("f")), "");

    // The folder is not created on the way; the write reports failure.
    EXPECT_FALSE(writeEncipheredLines(path("nofolder/f"), path("nofolder/f2"), {"a"}));
}

}  // namespace
