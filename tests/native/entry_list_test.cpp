// The entry list file: pairs on disk, appends, removal, the table's cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/entry_list.h"
#include "store/line_cipher.h"
#include "test_folder.h"

namespace {

// Expected lists written as Lines{...} need their own parentheses inside EXPECT_EQ, because the
// preprocessor would split the macro's arguments at the commas.
typedef std::vector<std::string> Lines;

// The store functions take no path, so file() and temporary() must name the files they use.
// GoogleTest builds a new fixture for each test, so table starts out fresh.
class EntryList : public TestFolder {
protected:
    std::string file() const { return path("icons.orni"); }
    std::string temporary() const { return path("icons2.orni"); }
    Lines plainLines() const { return splitLines(decipheredText(file())); }

    EntryTable table;
};

TEST_F(EntryList, NoFile)
{
    // A leftover count shows that reading a missing file resets the table instead of leaving it
    // alone.
    table.count = 5;
    readEntries(table);
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(exists(file()));

    // Unlike readEntries, this query creates the missing list as an empty file.
    EXPECT_FALSE(isSlotTaken(3));
    ASSERT_TRUE(exists(file()));
    EXPECT_EQ(readBytes(file()), "");
    EXPECT_FALSE(exists(temporary()));
}

TEST_F(EntryList, AppendWritesThePairEnciphered)
{
    writeBytes(file(), "");
    appendEntry(3, "Papierkorb");
    EXPECT_EQ(decipheredText(file()), "3\r\nPapierkorb\r\n");
    // Each line is enciphered on its own and the line ends stay plain, so the file can be split
    // before it is deciphered.
    EXPECT_EQ(readBytes(file()), encipherLine("3") + "\r\n" + encipherLine("Papierkorb") + "\r\n");
    readEntries(table);
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.slotText[0], "3");
    EXPECT_EQ(table.target[0], "Papierkorb");
    EXPECT_FALSE(exists(temporary()));
}

TEST_F(EntryList, AppendsGoToTheEndAndTargetsComeBackUnchanged)
{
    // The literal is split after \xE4 because a hex escape takes in every hex digit that follows,
    // and the c of "ch" is one.
    const std::string chess = "C:\\Programme\\Spiele\\Sch\xE4" "ch \xC9t\xE9.exe";
    appendEntry(7, chess);  // creates the file
    appendEntry(0, "Arbeitsplatz");
    appendEntry(12, "C:\\Dokumente und Einstellungen\\x y\\");
    EXPECT_EQ(plainLines(), (Lines{"7", chess, "0", "Arbeitsplatz", "12", "C:\\Dokumente und Einstellungen\\x y\\"}));
    readEntries(table);
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.target[0], chess);
    EXPECT_EQ(slotNumber(table.slotText[2]), 12);
    EXPECT_TRUE(isSlotTaken(0));
    EXPECT_TRUE(isSlotTaken(12));
    EXPECT_FALSE(isSlotTaken(1));
}

// Slot 4 has two pairs, a and c, and both go. Removing an absent slot leaves the bytes as they
// were, and removing the last pair leaves an empty file, whereas clearEntries deletes it.
TEST_F(EntryList, RemoveTakesEveryPairOfTheSlotAndKeepsOrder)
{
    writeEnciphered(file(), {"4", "a", "3", "b", "4", "c", "5", "d"});
    removeEntries(4);
    EXPECT_EQ(plainLines(), (Lines{"3", "b", "5", "d"}));

    const std::string before = readBytes(file());
    removeEntries(9);
    EXPECT_EQ(readBytes(file()), before);

    removeEntries(3);
    removeEntries(5);
    EXPECT_EQ(readBytes(file()), "");
    readEntries(table);
    EXPECT_EQ(table.count, 0);
}

TEST_F(EntryList, AppendThenRemove)
{
    appendEntry(3, "Papierkorb");
    appendEntry(0, "Drucker");
    removeEntries(3);
    EXPECT_EQ(plainLines(), (Lines{"0", "Drucker"}));
}

// Slot 1 must not match inside "10" or "21", nor slot 2 at the start of "21".
TEST_F(EntryList, WholeLineComparison)
{
    writeEnciphered(file(), {"10", "x", "21", "y"});
    EXPECT_FALSE(isSlotTaken(1));
    EXPECT_FALSE(isSlotTaken(2));
    EXPECT_TRUE(isSlotTaken(10));
    removeEntries(1);
    EXPECT_EQ(plainLines(), (Lines{"10", "x", "21", "y"}));
}

TEST_F(EntryList, RemoveOnMissingFileLeavesAnEmptyFile)
{
    removeEntries(3);
    EXPECT_TRUE(exists(file()));
    EXPECT_EQ(readBytes(file()), "");
}

TEST_F(EntryList, ClearDeletesTheFile)
{
    appendEntry(1, "a");
    readEntries(table);
    ASSERT_EQ(table.count, 1);
    clearEntries(table);
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(exists(file()));
    // Clearing again with the file already gone must do no harm.
    clearEntries(table);
    EXPECT_EQ(table.count, 0);
}

// Three lines make two entries: a slot number without a target line still counts.
TEST_F(EntryList, OddLineCountGivesAnEmptyLastTarget)
{
    writeEnciphered(file(), {"1", "a", "2"});
    readEntries(table);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.slotText[1], "2");
    EXPECT_EQ(table.target[1], "");
}

TEST_F(EntryList, ReadsLeaveTheFileByteForByte)
{
    // Lower-case digits and LF ends: anything that rewrote it would show.
    writeBytes(file(), "9d00\n" + encipherLine("x") + "\n");
    const std::string before = readBytes(file());
    readEntries(table);
    EXPECT_EQ(table.count, 1);
    EXPECT_FALSE(isSlotTaken(5));
    // No pair matches, so even a removal must not write the file back in its usual form.
    removeEntries(5);
    EXPECT_EQ(readBytes(file()), before);
}

// Slots 0 to 109 are written, but the table stops after slot 100. Removing and appending work on
// the file, so pairs beyond the table must survive both.
TEST_F(EntryList, TableHoldsTheFirst101PairsAndTheFileKeepsTheRest)
{
    Lines lines;
    for (int slot = 0; slot < 110; ++slot) {
        lines.push_back(std::to_string(slot));
        lines.push_back("T" + std::to_string(slot));
    }
    writeEnciphered(file(), lines);
    readEntries(table);
    ASSERT_EQ(table.count, kEntryCapacity);
    EXPECT_EQ(table.slotText[100], "100");
    EXPECT_EQ(table.target[100], "T100");

    removeEntries(5);
    appendEntry(200, "new");
    Lines expected = lines;
    expected.erase(expected.begin() + 10, expected.begin() + 12);
    expected.push_back("200");
    expected.push_back("new");
    EXPECT_EQ(plainLines(), expected);
    // Slot 109 never fitted into the table, so the answer has to come from the file.
    EXPECT_TRUE(isSlotTaken(109));
    readEntries(table);
    EXPECT_EQ(table.count, kEntryCapacity);
    // With slot 5 gone, every later pair moves up by one and slot 101 takes the last table place.
    EXPECT_EQ(table.target[100], "T101");
}

// With only the temporary file present, the list counts as empty. The next append starts from
// nothing, and afterwards the stale file is gone.
TEST_F(EntryList, StaleTemporaryFileIsNeverTakenForTheList)
{
    writeEnciphered(temporary(), {"4", "stale"});
    readEntries(table);
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(exists(file()));

    EXPECT_FALSE(isSlotTaken(4));
    EXPECT_EQ(readBytes(file()), "");
    appendEntry(1, "a");
    EXPECT_EQ(plainLines(), (Lines{"1", "a"}));
    EXPECT_FALSE(exists(temporary()));
}

// Leading blanks and a sign are accepted, and reading stops at the first other character, so
// "12abc" gives 12. Text without digits gives 0, the same as a real slot 0, and a number too large
// for int is held at 2147483647.
TEST(SlotNumber, Cases)
{
    struct Case {
        const char* text;
        int number;
    } cases[] = {
        {"0", 0},   {"7", 7},     {"12", 12},   {" 12", 12}, {"\t+3", 3},
        {"-4", -4}, {"12abc", 12}, {"abc", 0},   {"", 0},     {"99999999999999", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slotNumber(c.text), c.number) << c.text;
}

}  // namespace
