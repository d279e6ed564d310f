#include "editor-support/spine/SkeletonAnimation.h"

#include <new>

namespace spine {

namespace {

void animationCallback(spAnimationState* state, int trackIndex, int type, spEvent* event, int loopCount) {
    if (auto* node = static_cast<SkeletonAnimation*>(state->rendererObject))
        node->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

void disposeTrackEntry(spTrackEntry* entry) {
    delete static_cast<TrackEntryListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    _spTrackEntry_dispose(entry);
}

// Calls the listener of that kind; a copy, as a listener may replace itself.
void dispatch(const StartListener& start, const EndListener& end, const CompleteListener& complete,
              const EventListener& eventListener, int trackIndex, int type, spEvent* event, int loopCount) {
    switch (type) {
    case SP_ANIMATION_START:
        if (start) {
            const StartListener copy = start;
            copy(trackIndex);
        }
        break;
    case SP_ANIMATION_END:
        if (end) {
            const EndListener copy = end;
            copy(trackIndex);
        }
        break;
    case SP_ANIMATION_COMPLETE:
        if (complete) {
            const CompleteListener copy = complete;
            copy(trackIndex, loopCount);
        }
        break;
    case SP_ANIMATION_EVENT:
        if (eventListener) {
            const EventListener copy = eventListener;
            copy(trackIndex, event);
        }
        break;
    default:
        break;
    }
}

} // namespace

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                     float scale) {
    auto* node = new (std::nothrow) SkeletonAnimation(skeletonDataFile, atlasFile, scale);
    if (node) node->autorelease();
    return node;
}

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation::SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    // The base constructor would run the base's initialize only: read here, where this class's runs.
    initWithFile(skeletonDataFile, atlasFile, scale);
}

SkeletonAnimation::~SkeletonAnimation() { disposeState(); }

void SkeletonAnimation::disposeState() {
    if (!_state) return;
    spAnimationStateData* data = _ownsAnimationStateData ? _state->data : nullptr;
    // Listeners must not hear the entries go.
    _state->listener = nullptr;
    _state->rendererObject = nullptr;
    spAnimationState_dispose(_state);
    _state = nullptr;
    spAnimationStateData_dispose(data);
}

void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    // A state belongs to the skeleton data it was made for: a node read again gets a new one.
    disposeState();
    if (!_skeleton) return;
    _ownsAnimationStateData = true;
    _state = spAnimationState_create(spAnimationStateData_create(_skeleton->data));
    _state->rendererObject = this;
    _state->listener = animationCallback;
    _state->disposeTrackEntry = disposeTrackEntry;
}

void SkeletonAnimation::update(float deltaTime) {
    SkeletonRenderer::update(deltaTime);
    if (!_state || !_skeleton) return;
    // Listeners may release the node from inside the state's calls.
    retain();
    spAnimationState_update(_state, deltaTime * _timeScale);
    if (_state) spAnimationState_apply(_state, _skeleton);
    if (_skeleton) spSkeleton_updateWorldTransform(_skeleton);
    release();
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    if (_state) spAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    if (!_state) return nullptr;
    spAnimation* animation = spSkeletonData_findAnimation(_skeleton->data, name.c_str());
    return animation ? spAnimationState_setAnimation(_state, trackIndex, animation, loop) : nullptr;
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    if (!_state) return nullptr;
    spAnimation* animation = spSkeletonData_findAnimation(_skeleton->data, name.c_str());
    return animation ? spAnimationState_addAnimation(_state, trackIndex, animation, loop, delay) : nullptr;
}

spTrackEntry* SkeletonAnimation::getCurrent(int trackIndex) {
    return _state ? spAnimationState_getCurrent(_state, trackIndex) : nullptr;
}

void SkeletonAnimation::clearTracks() {
    if (_state) spAnimationState_clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (_state) spAnimationState_clearTrack(_state, trackIndex);
}

void SkeletonAnimation::onAnimationStateEvent(int trackIndex, int type, spEvent* event, int loopCount) {
    dispatch(_startListener, _endListener, _completeListener, _eventListener, trackIndex, type, event, loopCount);
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, int type, spEvent* event, int loopCount) {
    spTrackEntry* entry = getCurrent(trackIndex);
    if (!entry || !entry->rendererObject) return;
    const auto* listeners = static_cast<const TrackEntryListeners*>(entry->rendererObject);
    dispatch(listeners->startListener, listeners->endListener, listeners->completeListener, listeners->eventListener,
             trackIndex, type, event, loopCount);
}

} // namespace spine
