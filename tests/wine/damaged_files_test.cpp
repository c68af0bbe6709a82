// A damaged settings file or entry list (marked as a copy in place cut
// short with no temporary file to complete it, or all zeros, as a power cut
// leaves it) met by the real program: it keeps the bytes under a name of
// their own, starts as on a first start for that file, and stores what the
// user does from then on.
#include <algorithm>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

typedef std::vector<std::pair<std::string, std::string>> Entries;

const int kAlwaysOnTopItem = 17;
const int kDroppedSlot = 2;
const int kStoredSlot = 4;

void removeDamagedCopies()
{
    for (const std::string& file : {settingsFile(), entriesFile()}) {
        for (int n = 1; n <= 3; ++n) {
            const std::string name = damagedCopyName(file, n);
            DeleteFileA(name.c_str());
            EXPECT_FALSE(fileExists(name)) << "cannot delete " << name;
        }
    }
}

const struct {
    const char* name;
    std::string (*damage)(const std::string& bytes);
} kDamages[] = {
    {"marked without its temporary file",
     [](const std::string& bytes) { return std::string(1, kInterruptedCopyMark) + bytes.substr(1); }},
    {"all zeros", [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }},
};

const struct {
    const char* name;
    std::string (*file)();
} kFiles[] = {
    {"settings file", settingsFile},
    {"entry list", entriesFile},
};

class DamagedFiles : public OrniloTest {
protected:
    void SetUp() override
    {
        OrniloTest::SetUp();
        removeDamagedCopies();
    }
    void TearDown() override
    {
        OrniloTest::TearDown();
        removeDamagedCopies();
    }

    // The user's files before the damage: on top, texture 3, one entry.
    void writeUsersFiles()
    {
        writeSettingsLines(settingsWith({{"sticky", "1"}, {"textur", "3"}}));
        writeEntries({{std::to_string(kStoredSlot), "Papierkorb"}});
    }
};

TEST_F(DamagedFiles, AreKeptAsideAndTheProgramStoresChangesAgain)
{
    TempFolder files("Ornilo Beschaedigt");
    const std::string program = placeRecorder(files.path(), "Rechner.exe");
    for (const auto& file : kFiles) {
        for (const auto& damage : kDamages) {
            SCOPED_TRACE(std::string(file.name) + ", " + damage.name);
            endStrayPrograms();
            clearProfile();
            removeDamagedCopies();
            writeUsersFiles();
            const bool settingsDamaged = file.file() == settingsFile();
            const std::string damaged = damage.damage(fileBytes(file.file()));
            ASSERT_TRUE(writeWholeFile(file.file(), damaged));
            const std::string kept = damagedCopyName(file.file(), 1);

            Entries expected;
            if (settingsDamaged) expected.push_back({std::to_string(kStoredSlot), "Papierkorb"});
            {
                Program bar;
                HWND window = bar.waitForBar();
                ASSERT_NE(window, nullptr);
                EXPECT_EQ(fileBytes(kept), damaged) << "the damaged bytes are not kept";
                // The other file is read as it is; the damaged one is gone.
                EXPECT_EQ(isTopmost(window), !settingsDamaged) << "the settings were not what they should be";
                EXPECT_EQ(facedSlots(window),
                          settingsDamaged ? std::vector<int>{kStoredSlot} : std::vector<int>{});
                if (settingsDamaged) {
                    EXPECT_EQ(settingValue("sticky"), "0") << "no first-run settings file";
                    EXPECT_EQ(settingValue("textur"), "0") << "no first-run settings file";
                }

                // Always on top flips, and a program is dropped.
                ASSERT_TRUE(chooseRebuildingItem(window, kAlwaysOnTopItem)) << "no rebuild after the command";
                const std::string onTop = settingsDamaged ? "1" : "0";
                EXPECT_TRUE(waitUntil([&] { return settingValue("sticky") == onTop; }, 5000))
                    << "the menu's setting was not stored: " << settingValue("sticky");
                ASSERT_TRUE(slideIn(window));
                POINT at = slotCentre(window, kDroppedSlot);
                ASSERT_EQ(dropFiles(at.x, at.y, {program}), "ok");
                expected.push_back({std::to_string(kDroppedSlot), program});
                EXPECT_TRUE(waitUntil([&] { return entryLines() == entryLinesOf(expected); }, 5000))
                    << "the drop was not stored";
            }
            endStrayPrograms();

            Program again;
            HWND window = again.waitForBar();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(isTopmost(window), settingsDamaged) << "the setting did not survive a restart";
            std::vector<int> faced = {kDroppedSlot};
            if (settingsDamaged) faced.push_back(kStoredSlot);
            std::sort(faced.begin(), faced.end());
            EXPECT_EQ(facedSlots(window), faced) << "the entries did not survive a restart";
            EXPECT_EQ(entryLines(), entryLinesOf(expected));
            EXPECT_EQ(fileBytes(kept), damaged) << "the damaged bytes are gone after a restart";
            EXPECT_FALSE(fileExists(damagedCopyName(file.file(), 2))) << "the file was set aside again";
        }
    }
}

// A second damage later keeps the first copy and takes the next name.
TEST_F(DamagedFiles, AnEarlierKeptCopyIsNeverReplaced)
{
    std::vector<std::string> damaged;
    for (int round = 0; round < 2; ++round) {
        endStrayPrograms();
        writeUsersFiles();
        damaged.push_back(std::string(1, kInterruptedCopyMark) + fileBytes(settingsFile()).substr(1) +
                          std::to_string(round));
        ASSERT_TRUE(writeWholeFile(settingsFile(), damaged.back()));
        Program bar;
        ASSERT_NE(bar.waitForBar(), nullptr);
        EXPECT_EQ(settingValue("sticky"), "0");
    }
    EXPECT_EQ(fileBytes(damagedCopyName(settingsFile(), 1)), damaged[0]);
    EXPECT_EQ(fileBytes(damagedCopyName(settingsFile(), 2)), damaged[1]);
}

// A damaged file that another program holds open so that it cannot be
// moved is not set aside: it is neither read nor written over, as before.
TEST_F(DamagedFiles, AHeldDamagedFileStaysAsItIs)
{
    writeUsersFiles();
    const std::string damaged = std::string(1, kInterruptedCopyMark) + fileBytes(settingsFile()).substr(1);
    ASSERT_TRUE(writeWholeFile(settingsFile(), damaged));
    HANDLE held = CreateFileA(settingsFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        Program bar;
        HWND window = bar.waitForBar();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(isTopmost(window)) << "not the defaults";
        ASSERT_TRUE(chooseRebuildingItem(window, kAlwaysOnTopItem));
        EXPECT_TRUE(bar.running());
        EXPECT_FALSE(fileExists(damagedCopyName(settingsFile(), 1))) << "a held file was moved";
        EXPECT_EQ(fileBytes(settingsFile()), damaged) << "a held damaged file was written over";
    }
    endStrayPrograms();
    CloseHandle(held);
    // Let go, it is set aside at the next start.
    Program again;
    ASSERT_NE(again.waitForBar(), nullptr);
    EXPECT_EQ(fileBytes(damagedCopyName(settingsFile(), 1)), damaged);
    EXPECT_EQ(settingValue("sticky"), "0");
}

}  // namespace
