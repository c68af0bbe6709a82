// The label table: texts 1 to 45 from the language file, which is only
// ever read.
#include "store/labels.h"

#include "store/preference_file.h"

void loadLabels(LabelTable& table, const std::string& language, const std::string& languageFilePath)
{
    if (!preferenceFile.open(languageFilePath))
        return;
    // Only "Deutsch" exactly means German; anything else reads English.
    preferenceFile.selectGroup(language == "Deutsch" ? "german" : "english");
    for (int n = 1; n <= 45; ++n)
        table.text[n] = preferenceFile.readText(std::to_string(n), "Error");
    preferenceFile.close();
}

std::string readWebAddress(const std::string& languageFilePath, const std::string& key)
{
    if (!preferenceFile.open(languageFilePath))
        return std::string();
    std::string address;
    if (preferenceFile.selectGroup("web"))
        address = preferenceFile.readText(key, std::string());
    preferenceFile.close();
    return address;
}
