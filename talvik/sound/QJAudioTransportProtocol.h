#pragma once

namespace talvik2d {

// Something that plays, stops, pauses and rewinds.
class QJAudioTransportProtocol {
public:
    virtual ~QJAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool stop() = 0;
    virtual bool pause() = 0;
    virtual bool rewind() = 0;
};

} // namespace talvik2d
