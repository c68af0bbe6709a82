// The seven settings in "ornisettings.ini", kept enciphered at rest: each
// operation deciphers the file in memory and, only when it wrote something,
// writes it back enciphered through "ornisettings2.ini".
#include "store/settings.h"

#include "store/file_io.h"
#include "store/line_cipher.h"
#include "store/preference_file.h"

namespace {

std::string profileDirectoryPath;

std::string settingsPath()
{
    return profileDirectoryPath + "ornisettings.ini";
}

std::string settingsTemporaryPath()
{
    return profileDirectoryPath + "ornisettings2.ini";
}

// Everything but "transparenz": the slider owns that field after start-up.
void readSixFields(Settings& settings)
{
    settings.texture = preferenceFile.readNumber("textur", 0);
    settings.sticky = preferenceFile.readNumber("sticky", 0);
    settings.sound = preferenceFile.readNumber("sound", 0);
    settings.position = preferenceFile.readNumber("position", 0);
    settings.language = preferenceFile.readText("Sprache", "Deutsch");
    settings.hideDesktopIcons = preferenceFile.readNumber("Desktop", 0);
}

}  // namespace

void setProfileDirectory(const std::string& directory)
{
    profileDirectoryPath = directory;
}

const std::string& profileDirectory()
{
    return profileDirectoryPath;
}

bool openSettings()
{
    return preferenceFile.openEnciphered(settingsPath(), settingsTemporaryPath());
}

void closeSettings()
{
    preferenceFile.close();
}

// A damaged file is set aside first, so that the defaults are written and
// every later change is stored.
void loadSettings(Settings& settings)
{
    settings = Settings();
    setAsideIfDamaged(settingsPath(), settingsTemporaryPath());
    if (openSettings()) {
        settings.transparency = preferenceFile.readNumber("transparenz", 0);
        readSixFields(settings);
        closeSettings();
        return;
    }
    // A file that exists but cannot be read is not a first run: keep it.
    if (fileIsPresent(settingsPath()))
        return;
    preferenceFile.createEnciphered(settingsPath(), settingsTemporaryPath());
    preferenceFile.writeNumber("transparenz", settings.transparency);
    preferenceFile.writeNumber("textur", settings.texture);
    preferenceFile.writeNumber("sticky", settings.sticky);
    preferenceFile.writeNumber("sound", settings.sound);
    preferenceFile.writeNumber("position", settings.position);
    preferenceFile.writeText("Sprache", settings.language);
    preferenceFile.writeNumber("Desktop", settings.hideDesktopIcons);
    closeSettings();
}

void reloadSettings(Settings& settings)
{
    if (!openSettings())
        return;
    readSixFields(settings);
    closeSettings();
}

int readSetting(const std::string& key, int defaultValue)
{
    if (!openSettings())
        return defaultValue;
    int value = preferenceFile.readNumber(key, defaultValue);
    closeSettings();
    return value;
}

void saveSetting(const std::string& key, int value)
{
    if (!openSettings())
        return;
    preferenceFile.writeNumber(key, value);
    closeSettings();
}

void saveSetting(const std::string& key, const std::string& value)
{
    if (!openSettings())
        return;
    preferenceFile.writeText(key, value);
    closeSettings();
}
