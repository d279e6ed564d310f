#pragma once

namespace talvik2d {

// Something that can be muted and switched off as a whole.
class QJAudioInterruptProtocol {
public:
    virtual ~QJAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace talvik2d
