#include "renderer/TextureCache.h"

#include <cstdio>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/LoadReport.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/ReadBudget.h"
#include "runtime/Scheduler.h"
#include "runtime/StringUtils.h"
#include "runtime/TimerTargetSelector.h"
#include "renderer/NinePatchImageParser.h"

namespace talvik2d {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    waitForQuit();
    stopCollecting();
    for (auto& entry : _textures) {
        if (entry.second) entry.second->release();
    }
    _textures.clear();
    // Every uncompleted request is in the pending list; none of their callbacks run.
    for (AsyncLoadRequest* request : _pendingList) {
        if (request->image) request->image->release();
        delete request;
    }
    _pendingList.clear();
    _requestQueue.clear();
    _responseQueue.clear();
}

std::string TextureCache::getDescription() const {
    return StringUtils::format("<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
}

Texture2D* TextureCache::addImage(const std::string& filePath) {
    LoadReport report("TextureCache");
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (fullPath.empty()) {
        if (!filePath.empty()) report.cannotLoad(filePath);
        return nullptr;
    }
    const auto it = _textures.find(fullPath);
    if (it != _textures.end() && it->second) return it->second;

    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    const bool decoded = image->initWithImageFile(fullPath);
    // An absolute path comes back as it is, found or not; a file that is there but does not decode has said why.
    if (!decoded && !FileUtils::getInstance()->isFileExist(fullPath)) report.cannotLoad(filePath);
    // Inside a scene load the textures its files name share one bound (outside one this takes nothing).
    if (decoded && LoadBudget::takeTextureBytes("TextureCache", fullPath, static_cast<uint64_t>(image->getDataLen()))) {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(image)) {
            _textures[fullPath] = texture; // the table owns the initial reference
            parseNinePatchImage(image, texture, fullPath);
        } else if (texture) {
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    const auto it = _textures.find(key);
    if (it != _textures.end() && it->second) return it->second;
    if (!image) return nullptr;

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    // A texture GL refused stays out of the table: a later request may load it again.
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures[key] = texture;
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path) {
    if (!NinePatchImageParser::isNinePatchImage(path)) return;
    const NinePatchImageParser parser(
        image, Rect(0, 0, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())), false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

void TextureCache::addImageAsync(const std::string& filePath, const std::function<void(Texture2D*)>& callback) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(filePath);
    const auto it = _textures.find(fullPath);
    if (it != _textures.end() && it->second) {
        if (callback) callback(it->second);
        return;
    }
    if (fullPath.empty() || !fileUtils->isFileExist(fullPath)) {
        if (!filePath.empty()) LoadReport::cannotLoad("TextureCache", filePath);
        if (callback) callback(nullptr);
        return;
    }

    if (!_loadingThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            _needQuit = false;
        }
        _loadingThread = std::thread(&TextureCache::loadImage, this);
    }
    if (_asyncRefCount == 0 && !_asyncScheduler) {
        if (Scheduler* scheduler = Director::getInstance()->getScheduler()) {
            scheduler->schedule(toSchedulerSelector(&TextureCache::addImageAsyncCallBack), this, 0, false);
            scheduler->retain();
            _asyncScheduler = scheduler;
        }
    }
    ++_asyncRefCount;

    auto* request = new AsyncLoadRequest();
    request->filename = fullPath;
    request->callback = callback;
    request->image = new Image();
    _pendingList.push_back(request);
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

void TextureCache::loadImage() {
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            if (_needQuit) break;
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }
        request->loadSuccess = request->image->initWithImageFileThreadSafe(request->filename);
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(request);
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    // Held: a callback may let the cache go (a purge of the director's caches, a script's own cache).
    retain();
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty()) break;
            request = _responseQueue.front();
            _responseQueue.pop_front();
        }
        // One loader serves the requests in order, so the oldest pending request is this one.
        if (!_pendingList.empty() && _pendingList.front() == request) _pendingList.pop_front();

        Texture2D* texture = nullptr;
        const auto it = _textures.find(request->filename);
        if (it != _textures.end() && it->second) {
            texture = it->second;
        } else if (request->loadSuccess) {
            texture = new (std::nothrow) Texture2D();
            if (texture && texture->initWithImage(request->image)) {
                parseNinePatchImage(request->image, texture, request->filename);
                _textures[request->filename] = texture;
                texture->retain();
                texture->autorelease();
            } else if (texture) {
                texture->release();
                texture = nullptr;
            }
        }
        if (request->callback) request->callback(texture);

        request->image->release();
        delete request;
        --_asyncRefCount;
    }
    if (_asyncRefCount == 0) stopCollecting();
    release();
}

void TextureCache::stopCollecting() {
    if (!_asyncScheduler) return;
    _asyncScheduler->unschedule(toSchedulerSelector(&TextureCache::addImageAsyncCallBack), this);
    safeRelease(_asyncScheduler);
}

void TextureCache::unbindImageAsync(const std::string& filePath) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    for (AsyncLoadRequest* request : _pendingList) {
        if (request->filename == fullPath) request->callback = nullptr;
    }
}

void TextureCache::unbindAllImageAsync() {
    for (AsyncLoadRequest* request : _pendingList) request->callback = nullptr;
}

std::unordered_map<std::string, Texture2D*>::const_iterator TextureCache::findKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end()) it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it;
}

bool TextureCache::reloadTexture(const std::string& fileName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullPath.empty()) return false;
    const auto it = _textures.find(fullPath);
    if (it == _textures.end() || !it->second) return addImage(fullPath) != nullptr;

    Image* image = new (std::nothrow) Image();
    if (!image) return false;
    bool ok = false;
    if (image->initWithImageFile(fullPath)) ok = it->second->initWithImage(image);
    image->release();
    return ok;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    const auto it = findKey(key);
    return it == _textures.end() ? nullptr : it->second;
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        if (entry.second == texture) return entry.first;
    }
    return "";
}

void TextureCache::renameTextureWithKey(const std::string& srcName, const std::string& dstName) {
    const auto it = findKey(srcName);
    if (it == _textures.end() || !it->second) return;
    const std::string dstPath = FileUtils::getInstance()->fullPathForFilename(dstName);
    // Its own name: erasing the old entry would drop the only one, and the table's reference with it.
    if (dstPath == it->first) return;
    Image* image = new (std::nothrow) Image();
    if (!image) return;
    if (image->initWithImageFile(dstPath)) {
        Texture2D* texture = it->second;
        texture->initWithImage(image);
        const std::string oldKey = it->first;
        const bool inserted = _textures.emplace(dstPath, texture).second;
        _textures.erase(oldKey);
        // The new name already held another texture: the moved one has no entry left to own it.
        if (!inserted) texture->release();
    }
    image->release();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    const auto it = findKey(key);
    if (it == _textures.end()) return;
    if (it->second) it->second->release();
    _textures.erase(it);
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) {
        if (entry.second) entry.second->release();
    }
    _textures.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        Texture2D* texture = it->second;
        if (texture && texture->getReferenceCount() == 1) {
            texture->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    char line[4096];
    uint32_t count = 0;
    uint32_t totalBytes = 0;
    for (const auto& entry : _textures) {
        Texture2D* texture = entry.second;
        if (!texture) continue;
        const uint32_t bpp = static_cast<uint32_t>(texture->getBitsPerPixelForFormat());
        const uint32_t bytes =
            static_cast<uint32_t>(texture->getPixelsWide()) * bpp * static_cast<uint32_t>(texture->getPixelsHigh());
        totalBytes += bytes / 8;
        ++count;
        snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                 static_cast<unsigned long>(texture->getReferenceCount()),
                 static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(texture->getPixelsWide()),
                 static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                 static_cast<unsigned long>(bytes / 8192));
        info += line;
    }
    snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
             static_cast<long>(count), static_cast<unsigned long>(totalBytes / 1024), totalBytes / (1024.0 * 1024.0));
    info += line;
    return info;
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread.joinable()) _loadingThread.join();
}

} // namespace talvik2d
