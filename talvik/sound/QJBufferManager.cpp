#include "sound/QJBufferManager.h"

#include "sound/QJSoundEngine.h"

namespace talvik2d {

QJBufferManager::QJBufferManager(QJSoundEngine* soundEngine) : _soundEngine(soundEngine) { _loadedBuffers.reserve(64); }

int QJBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create) return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    _freedBuffers.push_back(soundId);
    return -1;
}

void QJBufferManager::releaseBufferForFile(const std::string& filePath) {
    auto found = _loadedBuffers.find(filePath);
    if (found == _loadedBuffers.end()) return;
    _soundEngine->unloadBuffer(found->second);
    _freedBuffers.push_back(found->second);
    _loadedBuffers.erase(found);
}

} // namespace talvik2d
