#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "runtime/TimerTargetSelector.h"

namespace tinyxml2 {
class XMLElement;
}

namespace talvik2d {
class BinaryJsonLoader;
struct BinaryJsonNode;
class JsonValue;
} // namespace talvik2d

namespace talvikstudio {

enum ConfigType { CONFIG_XML = 0, CONFIG_JSON = 1, CONFIG_BINARY = 2 };

// The parent of each bone that has one, by the bone's name.
using BoneParentNames = std::unordered_map<std::string, std::string>;

// One background request, from queueing to completion.
struct AsyncStruct {
    std::string filename;
    std::string fileContent;
    int configType = CONFIG_XML;
    std::string baseFilePath;
    Ref* target = nullptr;
    talvik2d::SchedulerSelector selector = nullptr;
    bool autoLoadSpriteFile = false;
    std::string imagePath;
    std::string plistPath;
};

// The context of one parse.
struct DataInfo {
    AsyncStruct* asyncStruct = nullptr;
    std::queue<std::string> configFileQueue;
    float contentScale = 0;
    std::string filename;
    std::string baseFilePath;
    float toolVersion = 0;
    float exportVersion = 0;
    // Held by a parse on the loader thread until the main thread completes it (readerdetail::newRecord).
    std::vector<Ref*> heldRecords;
};

// Reads armature configuration files (XML, JSON, binary container) and registers what they hold: at once,
// or read on the caller's thread, parsed on one worker and completed on the main thread one file a frame.
class DataReaderHelper : public Ref {
public:
    static DataReaderHelper* getInstance();
    // Ends the worker at once; from inside a progress callback the instance is let go once that completion has
    // returned.
    static void destroyInstance();
    static void setPositionReadScale(float scale) { s_positionReadScale = scale; }
    static float getPositionReadScale() { return s_positionReadScale; }

    ~DataReaderHelper() override;

    void loadFile(const std::string& filePath);
    void loadFileAsync(const std::string& imagePath, const std::string& plistPath, const std::string& filePath,
                       Ref* target, talvik2d::SchedulerSelector selector);
    void forgetConfigFile(const std::string& filePath);
    // Requests not yet completed on the main thread.
    uint64_t pendingCount() const { return _asyncRefCount; }
    // Files parsed by the worker and waiting for their completion on the main thread.
    size_t parsedCount();

    // The format readers: parse and register under dataInfo->filename.
    static void addDataFromJsonCache(const std::string& fileContent, DataInfo* dataInfo);
    static void addDataFromCache(const std::string& fileContent, DataInfo* dataInfo);
    static void addDataFromBinaryCache(const char* fileContent, size_t size, DataInfo* dataInfo);

    // Decoders of the XML form (parent elements may be null).
    static ArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML, DataInfo* dataInfo);
    static BoneData* decodeBone(tinyxml2::XMLElement* boneXML, DataInfo* dataInfo);
    static DisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML, DataInfo* dataInfo);
    static AnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML, DataInfo* dataInfo);
    static MovementData* decodeMovement(tinyxml2::XMLElement* movementXML, const BoneParentNames& parents,
                                        DataInfo* dataInfo);
    static MovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml, tinyxml2::XMLElement* parentXml,
                                                DataInfo* dataInfo);
    static FrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml,
                                  DataInfo* dataInfo);
    static TextureData* decodeTexture(tinyxml2::XMLElement* textureXML, DataInfo* dataInfo);
    static ContourData* decodeContour(tinyxml2::XMLElement* contourXML, DataInfo* dataInfo);

private:
    DataReaderHelper() = default;
    void workerLoop();
    // Lets the worker parse what is queued and joins it, then drops the parsed files uncompleted (their targets let
    // go): nothing of this reader reaches the registry or a callback afterwards. Main thread.
    void endWorker();
    void asyncLoadDone(float dt);
    void completeOne(DataInfo* dataInfo);
    static std::string readWhole(const std::string& path, bool binary, std::mutex& fileMutex);

    std::condition_variable _sleepCondition;
    std::thread* _loadingThread = nullptr;
    std::mutex _asyncStructQueueMutex;
    std::mutex _dataInfoMutex;
    std::mutex _getFileMutex;
    uint64_t _asyncRefCount = 0;
    uint64_t _asyncRefTotalCount = 0;
    bool _needQuit = false;
    bool _doneScheduled = false;
    bool _inCompletion = false;
    bool _releaseAfterCompletion = false;
    std::queue<AsyncStruct*>* _asyncStructQueue = nullptr;
    std::queue<DataInfo*>* _dataQueue = nullptr;

    static std::vector<std::string> s_configFileList;
    static float s_positionReadScale;
};

} // namespace talvikstudio
