#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace talvik2d {

class QJSoundEngine;

// Maps effect file paths to sound ids of the engine's buffer table, loading a file the first time its
// path is asked for and reusing the ids of released files, last freed first.
class QJBufferManager {
public:
    explicit QJBufferManager(QJSoundEngine* soundEngine);

    // The path's sound id; -1 when it is not loaded and create is false, or when loading fails.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    QJSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

} // namespace talvik2d
