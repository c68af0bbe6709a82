// The seven settings, written through to "ornisettings.ini" in the profile.
#pragma once
#include <string>

struct Settings {
    int transparency = 0;       // "transparenz"
    int texture = 0;            // "textur"
    int sticky = 0;             // "sticky"
    int sound = 0;              // "sound"
    int position = 0;           // "position"
    std::string language = "Deutsch";  // "Sprache"
    int hideDesktopIcons = 0;   // "Desktop"
};

// The user's profile folder, ending in a separator; empty means the current
// directory. Set once at start-up, used by the settings and entry files.
void setProfileDirectory(const std::string& directory);
const std::string& profileDirectory();

bool openSettings();
void closeSettings();
void loadSettings(Settings& settings);
void reloadSettings(Settings& settings);
int readSetting(const std::string& key, int defaultValue);
void saveSetting(const std::string& key, int value);
void saveSetting(const std::string& key, const std::string& value);
