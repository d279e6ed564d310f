#include "sound/QJAsynchBufferLoader.h"

#include <cstdio>
#include <exception>

#include "device/linux/NotificationCenter.h"
#include "sound/QJNotifications.h"
#include "sound/QJSoundEngine.h"

namespace talvik2d {

void QJAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    if (!_loadRequests.empty()) {
        const float step = 1.0f / static_cast<float>(_loadRequests.size());
        for (const QJBufferLoadRequest& request : _loadRequests) {
            // A sound that cannot be loaded stays unloaded; the thread goes on with the rest.
            try {
                _soundEngine->loadBuffer(request.soundId(), request.filePath());
            } catch (const std::exception& error) {
                std::printf("QJAsynchBufferLoader: %s: %s\n", request.filePath().c_str(), error.what());
            }
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
        }
    }
    _soundEngine->setAsynchLoadProgress(1.0f);
    NotificationCenter::defaultCenter()->postNotification(kQJN_AsynchLoadComplete);
}

} // namespace talvik2d
