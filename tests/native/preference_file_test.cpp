// The preference dialect on plain files: reading, writing back, groups.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "store/preference_file.h"
#include "test_folder.h"

namespace {

// The store's `preferenceFile` is a shared object and not a member of this fixture, so an open
// file would outlive its test. TearDown closes it before the base class removes the folder,
// because closing can still write changes to p.ini.
class PreferenceDialect : public TestFolder {
protected:
    void TearDown() override
    {
        preferenceFile.close();
        TestFolder::TearDown();
    }

    void openWith(const std::string& bytes)
    {
        writeBytes(path("p.ini"), bytes);
        ASSERT_TRUE(preferenceFile.open(path("p.ini")));
    }
};

// Each row is read as text and as a number, because the two differ at the edges: "12abc" stays
// whole as text but gives 12 as a number, and a number outside the int range is clamped, so
// 2147483648 reads as INT_MAX.
TEST_F(PreferenceDialect, ReadCases)
{
    struct Case {
        std::string file;
        // An empty name selects the keys above the first group line. Case does not matter, but
        // blanks inside the brackets do: "[ g ]" is found as " g " and not as "g".
        const char* group;  // selected before reading
        const char* key;
        const char* text;   // readText with default "DEF"
        // The default -99 shows that the key was not found; a key whose value does not start with
        // a number gives 0, as "abc" does. The number does not depend on the text conversion: "1
        // \xE2\x82\xAC" does not fit single-byte text and reads as "", yet its number is 1.
        int number;         // readNumber with default -99
    } cases[] = {
        {"textur = 3\r\n", "", "textur", "3", 3},
        {"Textur = 3\r\n", "", "textur", "3", 3},
        {"textur = 3\r\n", "", "TEXTUR", "3", 3},
        {"position =   1   \r\n", "", "position", "1", 1},
        {"Sprache = Englisch \t \r\n", "", "Sprache", "Englisch", 0},
        {"Sprache=\t  Deutsch\r\n", "", "Sprache", "Deutsch", 0},
        {"  \tsound = 4\n", "", "sound", "4", 4},
        {"sound \t= 4\r", "", "sound", "4", 4},
        {"sound = abc\r\n", "", "sound", "abc", 0},
        {"sound = 12abc\r\n", "", "sound", "12abc", 12},
        {"sound = -5\r\n", "", "sound", "-5", -5},
        {"sound = +7\r\n", "", "sound", "+7", 7},
        {"sound = -\r\n", "", "sound", "-", 0},
        {"sound = 1 2\r\n", "", "sound", "1 2", 1},
        {"sound = 99999999999999999999999\r\n", "", "sound", "99999999999999999999999", INT_MAX},
        {"sound = -99999999999999999999999\r\n", "", "sound", "-99999999999999999999999", INT_MIN},
        {"sound = -2147483648\r\n", "", "sound", "-2147483648", INT_MIN},
        {"sound = 2147483648\r\n", "", "sound", "2147483648", INT_MAX},
        {"sound = -2147483649\r\n", "", "sound", "-2147483649", INT_MIN},
        {"sound = 1\r\nsound = 0\r\n", "", "sound", "1", 1},         // first duplicate wins
        {"sound\r\n", "", "sound", "", 0},                           // key without "="
        {"sound =\r\n", "", "sound", "", 0},
        {"k = a=b\r\n", "", "k", "a=b", 0},
        {"a = 1\rb = 2\r", "", "b", "2", 2},
        {"\r\n\r\n\n\nb = 2\n\n", "", "b", "2", 2},
        {"other = 1\r\n", "", "sound", "DEF", -99},                  // missing key
        {";sound = 5\r\n", "", "sound", "DEF", -99},                 // comment
        {"  ; sound = 5\r\n", "", "sound", "DEF", -99},
        {"", "", "sound", "DEF", -99},                              // empty file
        {"[g]\r\nsound = 1\r\n", "", "sound", "DEF", -99},           // key belongs to the group
        {"sound = 0\r\n[g]\r\nsound = 1\r\n", "", "sound", "0", 0},
        {"sound = 0\r\n[g]\r\nsound = 1\r\n", "G", "sound", "1", 1},
        {"[a]\r\nsound = 1\r\n[b]\r\nx = 2\r\n", "b", "sound", "DEF", -99},
        {"[g]\r\nk = 1\r\n[g]\r\nk = 2\r\n", "g", "k", "1", 1},      // first group line wins
        {"[g]junk\r\nk = 1\r\n", "g", "k", "1", 1},
        {"[g\r\nk = 1\r\n", "g", "k", "1", 1},
        {"[ g ]\r\nk = 1\r\n", " g ", "k", "1", 1},
        {"[ g ]\r\nk = 1\r\n", "g", "k", "DEF", -99},
        {"[german]\r\n01 = x\r\n", "german", "1", "DEF", -99},       // "01" is not "1"
        {"[German]\r\n1 = x\r\n", "german", "1", "x", 0},
        {"[g]\r\n; c\r\nk = 1\r\n", "missing", "k", "DEF", -99},
        // UTF-8 mode: values come back as single-byte text.
        {"\xEF\xBB\xBFk = caf\xC3\xA9\r\n", "", "k", "caf\xE9", 0},
        {"\xEF\xBB\xBF" "caf\xC3\xA9 = 5\r\n", "", "caf\xE9", "5", 5},
        {"\xEF\xBB\xBFk = 1 \xE2\x82\xAC\r\n", "", "k", "", 1},      // above code point 255
        {"\xEF\xBB\xBFk = Gr\xC5\x91\xC3\x9F" "e\r\n", "", "k", "", 0},   // two bytes, U+0151
        {"\xEF\xBB\xBFk = \xC4\x80\r\n", "", "k", "", 0},             // U+0100, the first above 255
        {"\xEF\xBB\xBFk = \xDF\xBF\r\n", "", "k", "", 0},             // U+07FF, the last of two bytes
        {"\xEF\xBB\xBFk = \xC3\xBF\r\n", "", "k", "\xFF", 0},         // U+00FF still fits
        {"\xEF\xBB\xBFk = caf\xC3\r\n", "", "k", "", 0},              // malformed
        {"\xEF\xBB\xBFk = \xC1\x81\r\n", "", "k", "", 0},             // overlong
        {"k = caf\xC3\xA9\r\n", "", "k", "caf\xC3\xA9", 0},           // no BOM: bytes as they are
        {"\xEF\xBB\xBF", "", "k", "DEF", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file) + " group " + c.group + " key " + c.key);
        openWith(c.file);
        // The result is left unchecked because one row selects "missing", which its file does not
        // have. The reads must then give the defaults, although [g] holds the key.
        preferenceFile.selectGroup(c.group);
        EXPECT_EQ(preferenceFile.readText(c.key, "DEF"), c.text);
        EXPECT_EQ(preferenceFile.readNumber(c.key, -99), c.number);
        preferenceFile.close();
        // Some rows are in a form that a write would tidy, such as "[g]junk" to "[g]", so a
        // needless write on close would show up as changed bytes.
        EXPECT_EQ(readBytes(path("p.ini")), c.file) << "a read-only open must not rewrite";
    }
}

TEST_F(PreferenceDialect, SelectGroupResults)
{
    openWith("k = 0\r\n[Alpha]\r\nk = 1\r\n");
    EXPECT_TRUE(preferenceFile.selectGroup(""));
    EXPECT_TRUE(preferenceFile.selectGroup("alpha"));
    EXPECT_TRUE(preferenceFile.selectGroup("ALPHA"));
    EXPECT_FALSE(preferenceFile.selectGroup("beta"));
    // A failed selection leaves no group to read from: "k" is 0 at the top and 1 in [Alpha], so
    // the 7 proves that neither place is used.
    EXPECT_EQ(preferenceFile.readNumber("k", 7), 7);
}

// Changing one value writes the whole file in a uniform form: blank lines go, entries become "key
// = value", ";note" becomes "; note", and text behind a closing bracket is dropped. Trailing
// blanks of untouched values stay.
TEST_F(PreferenceDialect, WriteCases)
{
    struct Case {
        std::string file;
        const char* group;
        const char* key;
        std::string value;  // written with writeText
        // A known key is replaced at its first occurrence and takes the spelling passed in. A new
        // key goes to the end of its group, before the next group line, and a new group to the end
        // of the file. A byte order mark at the very start makes \xE9 go out as \xC3\xA9; behind a
        // tab the mark does not count, and \xE9 stays one byte.
        std::string expected;
    } cases[] = {
        {";note\r\n\r\n\r\n   k = 1\r\n", "", "k", "2", "; note\r\nk = 2\r\n"},
        {";  two\r\n;\r\nk=1\r\n", "", "k", "1", ";  two\r\n; \r\nk = 1\r\n"},
        {"Textur = 3\r\n", "", "textur", "4", "textur = 4\r\n"},
        {"sound = 1\r\nsound = 0\r\n", "", "sound", "5", "sound = 5\r\nsound = 0\r\n"},
        {"a = 1\r\nb = 2\r\n", "", "c", "3", "a = 1\r\nb = 2\r\nc = 3\r\n"},
        {"", "", "sound", "1", "sound = 1\r\n"},
        {"k\r\n", "", "k", "v", "k = v\r\n"},
        {"k = 1   \r\n", "", "x", "a b ", "k = 1   \r\nx = a b \r\n"},
        {"[a]\r\nx = 1\r\n", "", "k", "5", "k = 5\r\n[a]\r\nx = 1\r\n"},
        {"top = 0\r\n[a]\r\nx = 1\r\n", "", "k", "5", "top = 0\r\nk = 5\r\n[a]\r\nx = 1\r\n"},
        {"[a]\r\nx = 1\r\n; c\r\n[b]\r\ny = 2\r\n", "A", "z", "3",
         "[a]\r\nx = 1\r\n; c\r\nz = 3\r\n[b]\r\ny = 2\r\n"},
        {"[a]\r\nx = 1\r\n[b]\r\nx = 2\r\n", "b", "X", "9", "[a]\r\nx = 1\r\n[b]\r\nX = 9\r\n"},
        {"[a]\r\nx = 1\r\n", "new", "k", "1", "[a]\r\nx = 1\r\n[new]\r\nk = 1\r\n"},
        {"[g]junk\r\n[h\r\n", "", "k", "1", "k = 1\r\n[g]\r\n[h]\r\n"},
        {"\xEF\xBB\xBFk = 1\r\n", "", "w", "\xE9", "\xEF\xBB\xBFk = 1\r\nw = \xC3\xA9\r\n"},
        {"\t\xEF\xBB\xBFk = 1\r\n", "", "w", "\xE9", " \xEF\xBB\xBFk = 1\r\nw = \xE9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file) + " group " + c.group + " key " + c.key);
        openWith(c.file);
        preferenceFile.selectGroup(c.group);
        preferenceFile.writeText(c.key, c.value);
        // Trailing spaces are stored but cut on reading: in "a b " the last other character is at
        // index 2, so substr(0, 3) expects "a b". The read comes before close, so it must already
        // see the new value.
        EXPECT_EQ(preferenceFile.readText(c.key, "DEF"), c.value.substr(0, c.value.find_last_not_of(' ') + 1));
        preferenceFile.close();
        EXPECT_EQ(readBytes(path("p.ini")), c.expected);
    }
}

TEST_F(PreferenceDialect, NumbersAreWrittenAsSignedDecimal)
{
    openWith("");
    preferenceFile.writeNumber("a", -5);
    preferenceFile.writeNumber("b", 0);
    preferenceFile.writeNumber("c", 255);
    preferenceFile.writeNumber("d", INT_MIN);
    preferenceFile.close();
    EXPECT_EQ(readBytes(path("p.ini")), "a = -5\r\nb = 0\r\nc = 255\r\nd = -2147483648\r\n");
}

TEST_F(PreferenceDialect, OpenAndCreate)
{
    EXPECT_FALSE(preferenceFile.open(path("missing.ini")));
    EXPECT_FALSE(exists(path("missing.ini")));

    writeBytes(path("p.ini"), "k = 1\r\n");
    ASSERT_TRUE(preferenceFile.create(path("p.ini")));
    // Checked while the file is still open: create empties an existing file at once, not only when
    // it is closed.
    EXPECT_EQ(readBytes(path("p.ini")), "");
    EXPECT_EQ(preferenceFile.readNumber("k", 3), 3);
    preferenceFile.close();
    EXPECT_EQ(readBytes(path("p.ini")), "");

    EXPECT_FALSE(preferenceFile.create(path("no-folder/p.ini")));
}

TEST_F(PreferenceDialect, OpeningAnotherFileClosesAndWritesTheFirst)
{
    writeBytes(path("other.ini"), "x = 1\r\n");
    openWith("k = 1\r\n");
    preferenceFile.writeNumber("k", 2);
    // There is no close before this, so open itself has to save the pending 2 to p.ini and then
    // drop the first file's keys.
    ASSERT_TRUE(preferenceFile.open(path("other.ini")));
    EXPECT_EQ(readBytes(path("p.ini")), "k = 2\r\n");
    EXPECT_EQ(preferenceFile.readNumber("k", -1), -1);
    EXPECT_EQ(preferenceFile.readNumber("x", -1), 1);
}

TEST_F(PreferenceDialect, NothingHappensWithoutAnOpenFile)
{
    // With no file open the value must not be kept in memory either, or the next read would give 1
    // instead of its default 4.
    preferenceFile.writeNumber("k", 1);
    EXPECT_EQ(preferenceFile.readNumber("k", 4), 4);
    preferenceFile.close();
}

}  // namespace
