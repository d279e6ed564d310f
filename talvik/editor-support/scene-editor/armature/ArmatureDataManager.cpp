#include "editor-support/scene-editor/armature/ArmatureDataManager.h"

#include <new>
#include <thread>
#include <vector>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"
#include "runtime/Value.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

namespace talvikstudio {

using namespace talvik2d;

namespace {
ArmatureDataManager* s_manager = nullptr;
ArmatureSpriteFrames* s_spriteFrames = nullptr;

// Records the loader thread replaced, under the registry's lock: one may be a record a script holds, so its last
// reference goes on the main thread (where its script object can go with it), at the registry's next use there.
std::vector<Ref*>& replacedOffMainThread() {
    static std::vector<Ref*> records;
    return records;
}

// The map's reference moves to the list as it is: the loader thread never changes the count of a record the main
// thread may hold, which that thread changes without the registry's lock (armatures and scripts retain records).
template <class T>
void releaseReplacedOnMainThread(Map<std::string, T*>& map, const std::string& id, std::thread::id mainThread) {
    if (std::this_thread::get_id() == mainThread) return;
    if (T* old = map.take(id)) replacedOffMainThread().push_back(old);
}

// Main thread, under the registry's lock.
void releaseReplaced(std::thread::id mainThread) {
    if (std::this_thread::get_id() != mainThread) return;
    std::vector<Ref*> records;
    records.swap(replacedOffMainThread());
    for (Ref* record : records) record->release();
}
} // namespace

std::recursive_mutex& ArmatureDataManager::registryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!s_manager) {
        auto* manager = new (std::nothrow) ArmatureDataManager();
        if (manager && !manager->init()) {
            delete manager;
            manager = nullptr;
        }
        s_manager = manager;
    }
    return s_manager;
}

void ArmatureDataManager::destroyInstance() {
    ArmatureSpriteFrames::destroyInstance();
    DataReaderHelper::destroyInstance();
    if (s_manager) {
        ArmatureDataManager* manager = s_manager;
        s_manager = nullptr;
        manager->release();
    }
}

ArmatureDataManager::~ArmatureDataManager() {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    releaseReplaced(_mainThread);
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    _fileRecords.clear();
}

bool ArmatureDataManager::init() {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

ArmatureFileRecord& ArmatureDataManager::fileRecord(const std::string& configFilePath) {
    return _fileRecords[configFilePath];
}

ArmatureFileRecord ArmatureDataManager::getFileRecord(const std::string& configFilePath) const {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    auto it = _fileRecords.find(configFilePath);
    return it == _fileRecords.end() ? ArmatureFileRecord() : it->second;
}

bool ArmatureDataManager::hasFileRecord(const std::string& configFilePath) const {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return _fileRecords.count(configFilePath) != 0;
}

// The maps never hold null: a null object registers nothing, not even its name in the file's record.
void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    if (!armatureData) return;
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    fileRecord(configFilePath).armatureNames.push_back(id);
    releaseReplacedOnMainThread(_armatureDatas, id, _mainThread);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    releaseReplaced(_mainThread);
    return _armatureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    _armatureDatas.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    if (!animationData) return;
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    fileRecord(configFilePath).animationNames.push_back(id);
    releaseReplacedOnMainThread(_animationDatas, id, _mainThread);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    releaseReplaced(_mainThread);
    return _animationDatas.at(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    _animationDatas.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    if (!textureData) return;
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    fileRecord(configFilePath).textureNames.push_back(id);
    releaseReplacedOnMainThread(_textureDatas, id, _mainThread);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    releaseReplaced(_mainThread);
    return _textureDatas.at(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    _textureDatas.erase(id);
}

bool ArmatureDataManager::isAutoLoadSpriteFile() const {
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    return _autoLoadSpriteFile;
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    LoadReport report("ArmatureDataManager"); // the file, or a sheet or image it names
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        fileRecord(configFilePath);
        _autoLoadSpriteFile = true;
    }
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->loadFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath) {
    LoadReport report("ArmatureDataManager");
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        fileRecord(configFilePath);
        _autoLoadSpriteFile = false;
    }
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->loadFile(configFilePath);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, Ref* target,
                                                   SchedulerSelector selector) {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        fileRecord(configFilePath);
        _autoLoadSpriteFile = true;
    }
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
        reader->loadFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, Ref* target,
                                                   SchedulerSelector selector) {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        fileRecord(configFilePath);
        _autoLoadSpriteFile = false;
    }
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
        reader->loadFileAsync(imagePath, plistPath, configFilePath, target, selector);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        fileRecord(configFilePath).plistFiles.push_back(plistPath);
    }
    ArmatureSpriteFrames::getInstance()->addSheet(plistPath, imagePath);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    ArmatureFileRecord record;
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        auto it = _fileRecords.find(configFilePath);
        if (it != _fileRecords.end()) {
            record = std::move(it->second);
            _fileRecords.erase(it);
        }
        for (const std::string& name : record.armatureNames) _armatureDatas.erase(name);
        for (const std::string& name : record.animationNames) _animationDatas.erase(name);
        for (const std::string& name : record.textureNames) _textureDatas.erase(name);
    }
    if (!record.plistFiles.empty()) {
        ArmatureSpriteFrames* frames = ArmatureSpriteFrames::getInstance();
        for (const std::string& plist : record.plistFiles) frames->removeSheet(plist);
    }
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->forgetConfigFile(configFilePath);
}

ArmatureSpriteFrames* ArmatureSpriteFrames::getInstance() {
    if (!s_spriteFrames) s_spriteFrames = new (std::nothrow) ArmatureSpriteFrames();
    return s_spriteFrames;
}

void ArmatureSpriteFrames::destroyInstance() {
    delete s_spriteFrames;
    s_spriteFrames = nullptr;
}

ArmatureSpriteFrames::~ArmatureSpriteFrames() {
    std::vector<std::string> plists;
    for (const auto& sheet : _sheets) plists.push_back(sheet.first);
    for (const std::string& plist : plists) removeSheet(plist);
}

void ArmatureSpriteFrames::addSheet(const std::string& plistPath, const std::string& imagePath) {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainFramesOfSheet(plistPath);
}

void ArmatureSpriteFrames::removeSheet(const std::string& plistPath) {
    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseFramesOfSheet(plistPath);
}

void ArmatureSpriteFrames::retainFramesOfSheet(const std::string& plistPath) {
    if (_sheets.count(plistPath)) return;
    FileUtils* files = FileUtils::getInstance();
    ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<SpriteFrame*> held;
    auto framesEntry = sheet.find("frames");
    if (framesEntry != sheet.end() && framesEntry->second.getType() == Value::Type::MAP) {
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        for (const auto& frame : framesEntry->second.asValueMap()) {
            SpriteFrame* spriteFrame = cache->getSpriteFrameByName(frame.first);
            if (spriteFrame) spriteFrame->retain();
            held.push_back(spriteFrame);
        }
    }
    _sheets[plistPath] = std::move(held);
}

void ArmatureSpriteFrames::releaseFramesOfSheet(const std::string& plistPath) {
    auto it = _sheets.find(plistPath);
    if (it == _sheets.end()) return;
    for (SpriteFrame* frame : it->second)
        if (frame) frame->release();
    _sheets.erase(it);
}

size_t ArmatureSpriteFrames::heldFrameCount(const std::string& plistPath) const {
    auto it = _sheets.find(plistPath);
    size_t count = 0;
    if (it != _sheets.end())
        for (SpriteFrame* frame : it->second) count += frame != nullptr;
    return count;
}

} // namespace talvikstudio
