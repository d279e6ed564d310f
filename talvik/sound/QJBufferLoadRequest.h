#pragma once

#include <string>

namespace talvik2d {

// One file of a batch load and the sound id it goes into.
class QJBufferLoadRequest {
public:
    QJBufferLoadRequest(int soundId, const std::string& filePath) : _soundId(soundId), _filePath(filePath) {}
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    int _soundId;
    std::string _filePath;
};

} // namespace talvik2d
