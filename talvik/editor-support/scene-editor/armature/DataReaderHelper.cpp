#include "editor-support/scene-editor/armature/DataReaderHelper.h"

#include <cstdlib>
#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/DataReaderFormats.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvikstudio {

using namespace talvik2d;

std::vector<std::string> DataReaderHelper::s_configFileList;
float DataReaderHelper::s_positionReadScale = 1.0f;

namespace {

DataReaderHelper* s_reader = nullptr;

std::string basePathOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int configTypeOf(const std::string& extension) {
    if (extension == ".json" || extension == ".exportjson") return CONFIG_JSON;
    if (extension == ".zxb") return CONFIG_BINARY;
    return CONFIG_XML;
}

void runFormatReader(int configType, const std::string& content, DataInfo* info) {
    if (configType == CONFIG_JSON)
        DataReaderHelper::addDataFromJsonCache(content, info);
    else if (configType == CONFIG_BINARY)
        DataReaderHelper::addDataFromBinaryCache(content.data(), content.size(), info);
    else
        DataReaderHelper::addDataFromCache(content, info);
}

} // namespace

DataReaderHelper* DataReaderHelper::getInstance() {
    if (!s_reader) s_reader = new (std::nothrow) DataReaderHelper();
    return s_reader;
}

void DataReaderHelper::destroyInstance() {
    s_configFileList.clear();
    DataReaderHelper* reader = s_reader;
    s_reader = nullptr;
    if (!reader) return;
    // The worker ends now, whoever still holds the reader: the registry may go next (ArmatureDataManager's
    // destroyInstance), and the worker registers into it.
    reader->endWorker();
    // A progress callback is running inside this reader's completion: it goes when the completion returns.
    if (reader->_inCompletion)
        reader->_releaseAfterCompletion = true;
    else
        reader->release();
}

DataReaderHelper::~DataReaderHelper() {
    endWorker();
    delete _asyncStructQueue;
    delete _dataQueue;
    if (s_reader == this) s_reader = nullptr;
}

void DataReaderHelper::endWorker() {
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread) {
        _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
    if (_doneScheduled) {
        if (Director* director = Director::getInstance())
            director->getScheduler()->unschedule(static_cast<SchedulerSelector>(&DataReaderHelper::asyncLoadDone),
                                                 this);
        _doneScheduled = false;
    }
    if (_dataQueue) {
        while (!_dataQueue->empty()) {
            DataInfo* info = _dataQueue->front();
            _dataQueue->pop();
            if (info->asyncStruct) {
                safeRelease(info->asyncStruct->target);
                delete info->asyncStruct;
            }
            readerdetail::releaseHeldRecords(info);
            delete info;
        }
    }
    // Dropped requests are no longer pending; a later request starts a batch of its own.
    _asyncRefCount = 0;
    _asyncRefTotalCount = 0;
}

std::string DataReaderHelper::readWhole(const std::string& path, bool binary, std::mutex& fileMutex) {
    std::lock_guard<std::mutex> lock(fileMutex);
    ssize_t size = 0;
    unsigned char* bytes = FileUtils::getInstance()->getFileData(path, binary ? "rb" : "r", &size);
    std::string content;
    if (bytes && size > 0)
        content.assign(reinterpret_cast<const char*>(bytes), size_t(size));
    else
        LoadReport::cannotLoad("ArmatureDataManager", path);
    std::free(bytes);
    return content;
}

void DataReaderHelper::loadFile(const std::string& filePath) {
    for (const std::string& loaded : s_configFileList)
        if (loaded == filePath) return;
    s_configFileList.push_back(filePath);

    const std::string extension = FileUtils::getInstance()->getFileExtension(filePath);
    if (extension != ".xml" && extension != ".json" && extension != ".exportjson" && extension != ".zxb") return;
    const int configType = configTypeOf(extension);
    const std::string content = readWhole(filePath, configType == CONFIG_BINARY, _getFileMutex);

    DataInfo info;
    info.filename = filePath;
    info.baseFilePath = basePathOf(filePath);
    runFormatReader(configType, content, &info);
}

void DataReaderHelper::loadFileAsync(const std::string& imagePath, const std::string& plistPath,
                                     const std::string& filePath, Ref* target, SchedulerSelector selector) {
    for (const std::string& loaded : s_configFileList) {
        if (loaded != filePath) continue;
        if (target && selector) {
            const float progress =
                _asyncRefTotalCount ? float(_asyncRefTotalCount - _asyncRefCount) / float(_asyncRefTotalCount) : 1.0f;
            (target->*selector)(progress);
        }
        return;
    }
    s_configFileList.push_back(filePath);

    if (!_loadingThread) {
        // Kept from a worker that ended (endWorker leaves them empty).
        if (!_asyncStructQueue) _asyncStructQueue = new std::queue<AsyncStruct*>();
        if (!_dataQueue) _dataQueue = new std::queue<DataInfo*>();
        _needQuit = false;
        _loadingThread = new std::thread(&DataReaderHelper::workerLoop, this);
    }
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->schedule(
            static_cast<SchedulerSelector>(&DataReaderHelper::asyncLoadDone), this, 0, false);
        _doneScheduled = true;
    }
    ++_asyncRefCount;
    ++_asyncRefTotalCount;
    if (target) target->retain();

    auto* request = new AsyncStruct();
    request->filename = filePath;
    request->baseFilePath = basePathOf(filePath);
    request->target = target;
    request->selector = selector;
    request->autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;
    const std::string extension = FileUtils::getInstance()->getFileExtension(filePath);
    request->configType = configTypeOf(extension);
    request->fileContent = readWhole(filePath, request->configType == CONFIG_BINARY, _getFileMutex);

    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue->push(request);
    }
    _sleepCondition.notify_one();
}

void DataReaderHelper::workerLoop() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_asyncStructQueueMutex);
            _sleepCondition.wait(lock, [this] { return _needQuit || !_asyncStructQueue->empty(); });
            // Requests still queued are parsed before the worker stops.
            if (_asyncStructQueue->empty()) break;
            request = _asyncStructQueue->front();
            _asyncStructQueue->pop();
        }
        auto* info = new DataInfo();
        info->asyncStruct = request;
        info->filename = request->filename;
        info->baseFilePath = request->baseFilePath;
        runFormatReader(request->configType, request->fileContent, info);
        std::lock_guard<std::mutex> lock(_dataInfoMutex);
        _dataQueue->push(info);
    }
}

void DataReaderHelper::asyncLoadDone(float /*dt*/) {
    DataInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(_dataInfoMutex);
        if (!_dataQueue || _dataQueue->empty()) return;
        info = _dataQueue->front();
        _dataQueue->pop();
    }
    // Held across the callbacks: a callback may drop the last outside reference (destroyInstance).
    retain();
    _inCompletion = true;
    completeOne(info);
    _inCompletion = false;
    if (_asyncRefCount == 0) {
        _asyncRefTotalCount = 0;
        if (_doneScheduled) {
            Director::getInstance()->getScheduler()->unschedule(
                static_cast<SchedulerSelector>(&DataReaderHelper::asyncLoadDone), this);
            _doneScheduled = false;
        }
    }
    if (_releaseAfterCompletion) {
        _releaseAfterCompletion = false;
        release();
    }
    release();
}

void DataReaderHelper::completeOne(DataInfo* info) {
    AsyncStruct* request = info->asyncStruct;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!request->imagePath.empty() && !request->plistPath.empty()) {
        std::lock_guard<std::mutex> lock(_getFileMutex);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, info->filename);
    }
    while (!info->configFileQueue.empty()) {
        const std::string name = info->configFileQueue.front();
        info->configFileQueue.pop();
        std::lock_guard<std::mutex> lock(_getFileMutex);
        manager->addSpriteFrameFromFile(request->baseFilePath + name + ".plist", request->baseFilePath + name + ".png",
                                        info->filename);
    }
    --_asyncRefCount;
    Ref* target = request->target;
    if (target && request->selector)
        (target->*(request->selector))(float(_asyncRefTotalCount - _asyncRefCount) / float(_asyncRefTotalCount));
    safeRelease(target);
    readerdetail::releaseHeldRecords(info);
    delete request;
    delete info;
}

size_t DataReaderHelper::parsedCount() {
    std::lock_guard<std::mutex> lock(_dataInfoMutex);
    return _dataQueue ? _dataQueue->size() : 0;
}

void DataReaderHelper::forgetConfigFile(const std::string& filePath) {
    for (auto it = s_configFileList.rbegin(); it != s_configFileList.rend(); ++it) {
        if (*it == filePath) {
            s_configFileList.erase(std::next(it).base());
            return;
        }
    }
}

} // namespace talvikstudio
