// The label table: texts 1 to 45 of the chosen language from the language file.
#pragma once
#include <string>

const int kLabelSlots = 51;

struct LabelTable {
    std::string text[kLabelSlots];
};

// "Deutsch" exactly selects group "german", anything else "english".
// A file that cannot be opened leaves the table as it was.
void loadLabels(LabelTable& table, const std::string& language, const std::string& languageFilePath);

// One web address of the group "web" of the language file ("home", "help",
// "download"); empty when the file, the group or the key is missing.
std::string readWebAddress(const std::string& languageFilePath, const std::string& key);
