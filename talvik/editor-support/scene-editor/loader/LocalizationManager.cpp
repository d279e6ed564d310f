#include "editor-support/scene-editor/loader/LocalizationManager.h"

#include <cstring>
#include <memory>
#include <new>

#include "Localization_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "runtime/Data.h"

namespace talvikstudio {

using namespace talvik2d::sceneexport;

BinLocalizationManager* BinLocalizationManager::getInstance() {
    static BinLocalizationManager* instance = new (std::nothrow) BinLocalizationManager();
    return instance;
}

ILocalizationManager* currentLocalizationManager() { return BinLocalizationManager::getInstance(); }

bool BinLocalizationManager::loadLocalizationTable(const std::string& file) {
    _table.clear();
    const talvik2d::Data data = talvik2d::FileUtils::getInstance()->getDataFromFile(file);
    if (data.isNull()) return false;
    return loadLocalizationData(data.getBytes(), static_cast<size_t>(data.getSize()));
}

bool BinLocalizationManager::loadLocalizationData(const uint8_t* bytes, size_t size) {
    _table.clear();
    if (!bytes || size < sizeof(flatbuffers::uoffset_t) || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
    std::unique_ptr<uint32_t[]> aligned;
    bytes = talvik2d::alignedBytes(bytes, size, &aligned);
    if (!bytes) return false;
    flatbuffers::Verifier verifier(bytes, size);
    if (!VerifyLocalizationFileBuffer(verifier)) return false;
    const auto* entries = GetLocalizationFile(bytes)->entries();
    if (!entries || entries->size() == 0) return false;
    for (const LocalizationEntry* entry : *entries) {
        // Rows without a key are skipped; a later row with the same key wins.
        if (!entry || !entry->key() || entry->key()->size() == 0) continue;
        _table[entry->key()->str()] = entry->text() ? entry->text()->str() : std::string();
    }
    return true;
}

std::string BinLocalizationManager::getLocalizedText(const std::string& key) {
    if (_table.empty()) return key;
    auto it = _table.find(key);
    return it == _table.end() ? key : it->second;
}

} // namespace talvikstudio
