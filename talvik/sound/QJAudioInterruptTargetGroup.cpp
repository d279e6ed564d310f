#include "sound/QJAudioInterruptTargetGroup.h"

#include <algorithm>

namespace talvik2d {

void QJAudioInterruptTargetGroup::addAudioInterruptTarget(QJAudioInterruptProtocol* target) {
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void QJAudioInterruptTargetGroup::removeAudioInterruptTarget(QJAudioInterruptProtocol* target) {
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
}

void QJAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    for (QJAudioInterruptProtocol* child : _children) child->setMute(mute);
}

void QJAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (QJAudioInterruptProtocol* child : _children) child->setEnabled(enabled);
}

} // namespace talvik2d
