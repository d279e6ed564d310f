#pragma once

#include <vector>

#include "sound/QJAudioInterruptProtocol.h"

namespace talvik2d {

// Passes mute and enable switches on to its members (not owned), in the order they were added.
class QJAudioInterruptTargetGroup : public QJAudioInterruptProtocol {
public:
    QJAudioInterruptTargetGroup() { _children.reserve(32); }

    // The new member takes the group's current mute and enable values.
    void addAudioInterruptTarget(QJAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(QJAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<QJAudioInterruptProtocol*> _children;
};

} // namespace talvik2d
