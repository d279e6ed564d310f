#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace talvikstudio {

// Where localized widget texts come from: the exported text is the key.
class ILocalizationManager {
public:
    virtual bool loadLocalizationTable(const std::string& file) = 0;
    virtual std::string getLocalizedText(const std::string& key) = 0;

protected:
    ~ILocalizationManager() = default;
};

// The table from a binary localization file (rows of key and text), checked before it is read.
class BinLocalizationManager : public ILocalizationManager {
public:
    static BinLocalizationManager* getInstance();

    bool loadLocalizationTable(const std::string& file) override;
    std::string getLocalizedText(const std::string& key) override;
    // The same from bytes already read; false, with the table empty, for an unreadable table.
    bool loadLocalizationData(const uint8_t* bytes, size_t size);

private:
    BinLocalizationManager() = default;

    std::unordered_map<std::string, std::string> _table;
};

// The manager the widget readers use: the binary one, chosen on the first call.
ILocalizationManager* currentLocalizationManager();

} // namespace talvikstudio
