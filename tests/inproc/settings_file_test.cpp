// The settings file shared with other programs on the same machine.
#include <windows.h>

#include "records/app_state.h"
#include "tests/inproc/bar_fixture.h"

namespace {

class SettingsFile : public BarFixture {};

// A program that holds the settings file open for reading (a scanner, an
// editor) must not make a setting get lost.
TEST_F(SettingsFile, SettingIsStoredWhileAnotherProgramReadsTheFile)
{
    std::string path = profile + "ornisettings.ini";
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    applySetting("textur", 5);
    CloseHandle(reader);
    EXPECT_EQ(settings.texture, 5);
    EXPECT_EQ(readSetting("textur", -1), 5);
    EXPECT_EQ(GetFileAttributesA((profile + "ornisettings2.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
