#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "runtime/Ref.h"

namespace talvik2d {

class Image;
class Scheduler;
class Texture2D;

// The director's table of textures by key (as a rule an image's full path), loading images on the main
// thread or through one loader thread that only decodes; textures are made and callbacks run on the
// main thread, in request order, by a timer of the cache.
class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // Null for a missing or undecodable file and for one whose texture cannot be made.
    Texture2D* addImage(const std::string& filePath);
    // The texture under the key, or a new one from the image stored under it; null when the image
    // cannot become a texture.
    Texture2D* addImage(Image* image, const std::string& key);

    // The callback gets the texture (or null) on the main thread; at once when the file is cached or missing.
    virtual void addImageAsync(const std::string& filePath, const std::function<void(Texture2D*)>& callback);
    virtual void unbindImageAsync(const std::string& filePath);
    virtual void unbindAllImageAsync();

    bool reloadTexture(const std::string& fileName);

    Texture2D* getTextureForKey(const std::string& key) const;
    std::string getTextureFilePath(Texture2D* texture) const;
    void renameTextureWithKey(const std::string& srcName, const std::string& dstName);

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Drops the textures only the cache holds.
    void removeUnusedTextures();

    std::string getCachedTextureInfo() const;

    // Stops the loader thread after the image it is decoding and joins it.
    void waitForQuit();

    size_t getTextureCount() const { return _textures.size(); }

private:
    struct AsyncLoadRequest {
        std::string filename;
        std::function<void(Texture2D*)> callback;
        Image* image = nullptr;
        bool loadSuccess = false;
    };

    void loadImage();
    void addImageAsyncCallBack(float dt);
    void stopCollecting();
    // A ".9.png" file's stretch markers become the texture's cap insets.
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);
    // The key under which a look-up finds the key (as given, then as a full path); end() when none.
    std::unordered_map<std::string, Texture2D*>::const_iterator findKey(const std::string& key) const;

    std::unordered_map<std::string, Texture2D*> _textures;

    std::thread _loadingThread;
    std::deque<AsyncLoadRequest*> _requestQueue;
    std::deque<AsyncLoadRequest*> _responseQueue;
    std::deque<AsyncLoadRequest*> _pendingList; // main thread only
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    // The scheduler that runs the collecting timer, held while it does: the cache may go first (a script's
    // own cache dropped with loads pending) and must take its timer with it.
    Scheduler* _asyncScheduler = nullptr;
};

} // namespace talvik2d
