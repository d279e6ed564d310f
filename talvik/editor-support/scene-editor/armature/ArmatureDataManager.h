#pragma once

#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "runtime/TimerTargetSelector.h"

namespace talvik2d {
class SpriteFrame;
}

namespace talvikstudio {

// What one configuration file brought in, so that removing the file removes it all.
struct ArmatureFileRecord {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatureNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> textureNames;
};

// The registry of armature, animation and texture descriptions by name. The loader thread registers and
// looks up under registryMutex(); every operation here takes the same lock, so the main thread's uses
// never overlap the worker's.
class ArmatureDataManager : public Ref {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();
    // The one lock of the maps and records, shared with the loader thread.
    static std::recursive_mutex& registryMutex();

    ~ArmatureDataManager() override;

    virtual bool init();

    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);
    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);
    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);

    void addArmatureFileInfo(const std::string& configFilePath);
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    void addArmatureFileInfoAsync(const std::string& configFilePath, Ref* target, talvik2d::SchedulerSelector selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, Ref* target, talvik2d::SchedulerSelector selector);
    virtual void removeArmatureFileInfo(const std::string& configFilePath);
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    bool isAutoLoadSpriteFile() const;
    // Main thread, while no file loads in the background.
    const Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }
    // A copy of the file's record (empty when there is none).
    ArmatureFileRecord getFileRecord(const std::string& configFilePath) const;
    bool hasFileRecord(const std::string& configFilePath) const;

private:
    ArmatureDataManager() = default;
    ArmatureFileRecord& fileRecord(const std::string& configFilePath);

    Map<std::string, ArmatureData*> _armatureDatas;
    Map<std::string, AnimationData*> _animationDatas;
    Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, ArmatureFileRecord> _fileRecords;
    // The thread that made the registry: the engine's.
    std::thread::id _mainThread = std::this_thread::get_id();
};

// Holds one reference on every sprite frame of each sheet loaded for armatures until the sheet goes.
class ArmatureSpriteFrames {
public:
    static ArmatureSpriteFrames* getInstance();
    static void destroyInstance();
    ~ArmatureSpriteFrames();

    void addSheet(const std::string& plistPath, const std::string& imagePath);
    void removeSheet(const std::string& plistPath);
    void retainFramesOfSheet(const std::string& plistPath);
    void releaseFramesOfSheet(const std::string& plistPath);
    bool isTracked(const std::string& plistPath) const { return _sheets.count(plistPath) != 0; }
    size_t heldFrameCount(const std::string& plistPath) const;

private:
    std::map<std::string, std::vector<talvik2d::SpriteFrame*>> _sheets;
};

} // namespace talvikstudio
