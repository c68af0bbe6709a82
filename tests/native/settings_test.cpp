// The settings file: first run, write-through, and the form on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "store/line_cipher.h"
#include "store/settings.h"
#include "test_folder.h"

namespace {

// The order counts as well as the text: tests compare the whole file with this, and one picks the
// sound line by its index.
const char kFirstRun[] =
    "transparenz = 0\r\n"
    "textur = 0\r\n"
    "sticky = 0\r\n"
    "sound = 0\r\n"
    "position = 0\r\n"
    "Sprache = Deutsch\r\n"
    "Desktop = 0\r\n";

// The settings functions take no path. They work in the profile directory that TestFolder::SetUp
// has set, so both names here point into the test's own folder.
class SettingsStore : public TestFolder {
protected:
    std::string file() const { return path("ornisettings.ini"); }
    std::string temporary() const { return path("ornisettings2.ini"); }

    void writePlainSettings(const std::vector<std::string>& lines) { writeEnciphered(file(), lines); }

    // None of these values is a default, so a field that loading forgets to set shows up as 77 or
    // "x".
    static Settings scrambled()
    {
        Settings s;
        s.transparency = s.texture = s.sticky = s.sound = s.position = s.hideDesktopIcons = 77;
        s.language = "x";
        return s;
    }
};

void expectDefaults(const Settings& s)
{
    EXPECT_EQ(s.transparency, 0);
    EXPECT_EQ(s.texture, 0);
    EXPECT_EQ(s.sticky, 0);
    EXPECT_EQ(s.sound, 0);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.language, "Deutsch");
    EXPECT_EQ(s.hideDesktopIcons, 0);
}

TEST_F(SettingsStore, FirstRunCreatesTheSevenLinesEnciphered)
{
    Settings s = scrambled();
    loadSettings(s);
    expectDefaults(s);
    EXPECT_EQ(decipheredText(file()), kFirstRun);
    EXPECT_FALSE(exists(temporary()));

    // On disk every line is its enciphered form, never the plain text.
    std::string onDisk = readBytes(file());
    EXPECT_EQ(onDisk.find("transparenz"), std::string::npos);
    std::string expected;
    // Each line is enciphered on its own and the CR LF stays plain. Comparing with a second
    // encipherment works only because the same line gives the same result each time.
    for (const std::string& line : splitLines(kFirstRun))
        expected += encipherLine(line) + "\r\n";
    EXPECT_EQ(onDisk, expected);
}

TEST_F(SettingsStore, SecondStartReadsAndLeavesTheFileUntouched)
{
    Settings s;
    loadSettings(s);
    const std::string before = readBytes(file());
    Settings again = scrambled();
    loadSettings(again);
    expectDefaults(again);
    reloadSettings(again);
    EXPECT_EQ(readSetting("textur", 9), 0);
    // Loading, reloading and reading a single key must all leave the file alone; only the first
    // load, which found no file, wrote it.
    EXPECT_EQ(readBytes(file()), before);
}

TEST_F(SettingsStore, AllSevenFieldsAreRead)
{
    writePlainSettings({"transparenz = 120", "textur = 7", "sticky = 1", "sound = 1", "position = 1",
                        "Sprache = Englisch  ", "Desktop = 1"});
    Settings s;
    loadSettings(s);
    EXPECT_EQ(s.transparency, 120);
    EXPECT_EQ(s.texture, 7);
    EXPECT_EQ(s.sticky, 1);
    EXPECT_EQ(s.sound, 1);
    EXPECT_EQ(s.position, 1);
    EXPECT_EQ(s.language, "Englisch");
    EXPECT_EQ(s.hideDesktopIcons, 1);
}

TEST_F(SettingsStore, SaveChangesOneLineOnly)
{
    Settings s;
    loadSettings(s);
    saveSetting("textur", 5);
    std::string expected = kFirstRun;
    // "textur = 0" is 10 characters long, so exactly this entry is swapped and its line end stays.
    expected.replace(expected.find("textur = 0"), 10, "textur = 5");
    EXPECT_EQ(decipheredText(file()), expected);

    saveSetting("Sprache", std::string("Englisch"));
    expected.replace(expected.find("Deutsch"), 7, "Englisch");
    EXPECT_EQ(decipheredText(file()), expected);
    EXPECT_EQ(readSetting("textur", 0), 5);
    EXPECT_FALSE(exists(temporary()));
}

TEST_F(SettingsStore, SaveTakesTheKeyCaseAndKeepsOtherLines)
{
    writePlainSettings({"Textur = 3", "sound = 1", "sound = 0", ";note", "", "position =  1  "});
    EXPECT_EQ(readSetting("textur", 0), 3);
    EXPECT_EQ(readSetting("sound", 9), 1);
    EXPECT_EQ(readSetting("position", 9), 1);
    saveSetting("textur", 4);
    saveSetting("sound", 0);
    // A save rewrites the whole file: the empty line goes, ";note" gains a space, and "position"
    // loses the extra blank before its value but keeps those behind it. Only the first "sound" was
    // changed; the second was 0 already.
    EXPECT_EQ(decipheredText(file()), "textur = 4\r\nsound = 0\r\nsound = 0\r\n; note\r\nposition = 1  \r\n");
}

TEST_F(SettingsStore, MissingKeyReadsDefaultAndIsAppendedAsLastLine)
{
    writePlainSettings({"textur = 2", "sound = 1"});
    Settings s = scrambled();
    loadSettings(s);
    EXPECT_EQ(s.sticky, 0);
    EXPECT_EQ(s.language, "Deutsch");
    // The caller's default of 4 comes back here, not the 0 that loadSettings uses for the same
    // key.
    EXPECT_EQ(readSetting("Desktop", 4), 4);
    saveSetting("Desktop", 1);
    // The defaults that were filled in while loading, such as "Deutsch", are not written; only the
    // saved key is added.
    EXPECT_EQ(decipheredText(file()), "textur = 2\r\nsound = 1\r\nDesktop = 1\r\n");
}

TEST_F(SettingsStore, ReloadNeverTouchesTransparency)
{
    writePlainSettings({"transparenz = 200", "textur = 3", "Sprache = Englisch"});
    Settings s;
    s.transparency = 17;
    reloadSettings(s);
    // The file holds 200, so the 17 shows that reloading skips this one field while it updates the
    // others.
    EXPECT_EQ(s.transparency, 17);
    EXPECT_EQ(s.texture, 3);
    EXPECT_EQ(s.language, "Englisch");
}

TEST_F(SettingsStore, EmptyFileReadsDefaultsAndStaysEmptyUntilSaved)
{
    writeBytes(file(), "");
    Settings s = scrambled();
    loadSettings(s);
    expectDefaults(s);
    // An existing empty file does not count as a first run, so the seven default lines are not
    // written into it.
    EXPECT_EQ(readBytes(file()), "");
    saveSetting("sound", 1);
    EXPECT_EQ(decipheredText(file()), "sound = 1\r\n");
}

TEST_F(SettingsStore, WithoutAFileNothingIsWrittenAfterStart)
{
    Settings s = scrambled();
    reloadSettings(s);
    // Without a file reloadSettings leaves the struct as it was, instead of filling in defaults as
    // loadSettings does. Saving does not create the file either.
    EXPECT_EQ(s.texture, 77);
    EXPECT_EQ(readSetting("textur", 6), 6);
    saveSetting("textur", 3);
    saveSetting("Sprache", std::string("Englisch"));
    EXPECT_FALSE(exists(file()));
    EXPECT_FALSE(exists(temporary()));
}

TEST_F(SettingsStore, HandEditedPlainFileReadsDefaultsThenHealsOnWrite)
{
    writeBytes(file(), "textur = 5\r\nsound = 1\r\n");
    Settings s = scrambled();
    loadSettings(s);
    // The lines are deciphered although they were never enciphered, so what comes out holds none
    // of the known keys.
    expectDefaults(s);
    EXPECT_EQ(readBytes(file()), "textur = 5\r\nsound = 1\r\n");
    saveSetting("textur", 2);
    EXPECT_EQ(readSetting("textur", 0), 2);
    std::vector<std::string> lines = splitLines(decipheredText(file()));
    ASSERT_EQ(lines.size(), 3u);
    // The save adds its line behind the two old ones, which are still there in whatever form
    // deciphering gives them, so only the third is compared.
    EXPECT_EQ(lines[2], "textur = 2");
}

TEST_F(SettingsStore, StaleTemporaryFileIsNotTakenForTheSettings)
{
    writeEnciphered(temporary(), {"textur = 9", "sound = 1"});
    Settings s = scrambled();
    loadSettings(s);
    expectDefaults(s);
    EXPECT_EQ(decipheredText(file()), kFirstRun);
    EXPECT_FALSE(exists(temporary()));

    writeEnciphered(temporary(), {"textur = 9"});
    reloadSettings(s);
    EXPECT_EQ(s.texture, 0);
    EXPECT_EQ(decipheredText(file()), kFirstRun);
}

TEST_F(SettingsStore, EmptyProfileDirectoryMeansTheCurrentDirectory)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    setProfileDirectory("");
    Settings s;
    loadSettings(s);
    saveSetting("sound", 1);
    // The working directory belongs to the whole process, so it is put back before TearDown
    // removes the folder. The check below still finds the file because file() is an absolute path.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(splitLines(decipheredText(file()))[3], "sound = 1");
}

}  // namespace
