// The label table from the language file.
#include <gtest/gtest.h>

#include <string>

#include "store/labels.h"
#include "test_folder.h"

namespace {

// Group "german" with labels "G1".."G45" and "english" with "E1".."E45",
// leaving out the keys named.
std::string languageFile(int germanGap, int englishGap)
{
    // A gap of 0 leaves nothing out, since the keys run from 1 to 45; languageFile(0, 30) drops
    // only the english key 30.
    std::string text = "; labels\r\n[german]\r\n";
    for (int n = 1; n <= 45; ++n)
        if (n != germanGap)
            text += std::to_string(n) + " = G" + std::to_string(n) + "\r\n";
    text += "\r\n[english]\r\n";
    for (int n = 1; n <= 45; ++n)
        if (n != englishGap)
            text += std::to_string(n) + " = E" + std::to_string(n) + "\r\n";
    return text;
}

class Labels : public TestFolder {
protected:
    std::string file() const { return path("germ_eng.lang"); }
    // One table serves a whole test, so a second load shows which labels it replaces and which it
    // leaves. gtest builds a fresh fixture for each test.
    LabelTable table;
};

TEST_F(Labels, LanguageSelectsTheGroup)
{
    writeBytes(file(), languageFile(0, 0));
    // Only the exact text "Deutsch" selects the german group; another case, a trailing blank or an
    // empty name ends up with english.
    struct Case {
        const char* language;
        char prefix;
    } cases[] = {{"Deutsch", 'G'}, {"Englisch", 'E'}, {"deutsch", 'E'}, {"DEUTSCH", 'E'}, {"", 'E'}, {"Deutsch ", 'E'}};
    for (const Case& c : cases) {
        loadLabels(table, c.language, file());
        for (int n = 1; n <= 45; ++n)
            EXPECT_EQ(table.text[n], c.prefix + std::to_string(n)) << c.language << " label " << n;
    }
    // Slot 0 and the slots from 46 up belong to no label, so they stay empty instead of reading
    // "Error".
    EXPECT_EQ(table.text[0], "");
    for (int n = 46; n < kLabelSlots; ++n)
        EXPECT_EQ(table.text[n], "");
}

TEST_F(Labels, MissingKeyReadsError)
{
    writeBytes(file(), languageFile(0, 30));
    loadLabels(table, "Englisch", file());
    EXPECT_EQ(table.text[30], "Error");
    EXPECT_EQ(table.text[29], "E29");
    // Loading into the same table must also replace the "Error" that the english load put in slot
    // 30.
    loadLabels(table, "Deutsch", file());
    EXPECT_EQ(table.text[30], "G30");
}

TEST_F(Labels, MissingGroupReadsErrorEverywhere)
{
    writeBytes(file(), "[german]\r\n1 = Eins\r\n");
    loadLabels(table, "Englisch", file());
    for (int n = 1; n <= 45; ++n)
        EXPECT_EQ(table.text[n], "Error") << n;
    loadLabels(table, "Deutsch", file());
    EXPECT_EQ(table.text[1], "Eins");
    EXPECT_EQ(table.text[2], "Error");
}

TEST_F(Labels, NamesMatchWithoutCaseButKeysAreExact)
{
    // The byte order mark must not hide the first group. Key "01" does not count as "1"; key 3 is
    // present without a value and so reads "" instead of "Error"; C3 9F becomes the single byte
    // DF. The literals are split before "e" because the hex escape would take it in as another
    // digit.
    writeBytes(file(), "\xEF\xBB\xBF[German]\r\n01 = Null-Eins\r\n2 =   Zwei \t \r\n3 =\r\n4 = Stra\xC3\x9F" "e\r\n5 = Gr\xC5\x91\xC3\x9F" "e\r\n[ENGLISH]\r\n1 = One\r\n");
    loadLabels(table, "Deutsch", file());
    EXPECT_EQ(table.text[1], "Error");
    EXPECT_EQ(table.text[2], "Zwei");
    EXPECT_EQ(table.text[3], "");
    EXPECT_EQ(table.text[4], "Stra\xDF" "e");
    EXPECT_EQ(table.text[5], "");  // a Hungarian double acute is above 255
    loadLabels(table, "Englisch", file());
    EXPECT_EQ(table.text[1], "One");
}

TEST_F(Labels, TheLanguageFileIsNeverWritten)
{
    // Indentation, mixed line ends and uneven blanks: a rewrite in one uniform style would change
    // these bytes.
    const std::string bytes = "  [german]  \n1=Eins\n\n;c\n[english]\r1 = One   \r";
    writeBytes(file(), bytes);
    for (int k = 0; k < 5; ++k) {
        loadLabels(table, "Deutsch", file());
        loadLabels(table, "Englisch", file());
    }
    EXPECT_EQ(table.text[1], "One");
    EXPECT_EQ(readBytes(file()), bytes);
}

TEST_F(Labels, MissingFileLeavesTheTableAsItWas)
{
    writeBytes(file(), languageFile(0, 0));
    loadLabels(table, "Deutsch", file());
    // The german labels must survive although english is asked for.
    loadLabels(table, "Englisch", path("missing.lang"));
    EXPECT_EQ(table.text[1], "G1");
    EXPECT_EQ(table.text[45], "G45");
    EXPECT_FALSE(exists(path("missing.lang")));
}

// The web addresses sit in their own group; the labels do not see them and
// a missing group, key or file gives no address.
TEST_F(Labels, WebAddressesComeFromTheirOwnGroup)
{
    // The value begins after the first equals sign, so the later ones in the query stay part of
    // it.
    writeBytes(file(), languageFile(0, 0) +
                           "\r\n[web]\r\nhome = http://a.test/start?x=1&y=2\r\nhelp =   http://a.test/hilfe  \r\n");
    EXPECT_EQ(readWebAddress(file(), "home"), "http://a.test/start?x=1&y=2");
    EXPECT_EQ(readWebAddress(file(), "HELP"), "http://a.test/hilfe");
    EXPECT_EQ(readWebAddress(file(), "download"), "");
    loadLabels(table, "Englisch", file());
    EXPECT_EQ(table.text[45], "E45");
    writeBytes(file(), languageFile(0, 0));
    EXPECT_EQ(readWebAddress(file(), "home"), "") << "no web group";
    EXPECT_EQ(readWebAddress(path("missing.lang"), "home"), "");
}

}  // namespace
