#pragma once

#include <vector>

#include "sound/QJBufferLoadRequest.h"

namespace talvik2d {

class QJSoundEngine;

// Loads a batch of files into the engine's buffers on a worker thread, reporting progress, then posts
// "kQJN_AsynchLoadComplete" on that thread.
class QJAsynchBufferLoader {
public:
    QJAsynchBufferLoader(const std::vector<QJBufferLoadRequest>& requests, QJSoundEngine* soundEngine)
        : _loadRequests(requests), _soundEngine(soundEngine) {}
    void main();

private:
    std::vector<QJBufferLoadRequest> _loadRequests;
    QJSoundEngine* _soundEngine;
};

} // namespace talvik2d
