#include "editor-support/scene-editor/timeline/Timeline.h"

#include <new>
#include <vector>

#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "scene/graph/Node.h"

namespace talvik2d {
namespace timeline {

Timeline* Timeline::create() {
    Timeline* timeline = new (std::nothrow) Timeline();
    if (timeline) timeline->autorelease();
    return timeline;
}

Timeline::~Timeline() {
    // Frames a script still holds must not point back at a freed timeline, whether this timeline held them
    // or a script only set the link.
    for (Frame* frame : std::vector<Frame*>(_linkedFrames.begin(), _linkedFrames.end())) frame->setTimeline(nullptr);
    if (_actionTimeline) _actionTimeline->unlinkTimeline(this);
    safeRelease(_node);
}

void Timeline::setActionTimeline(ActionTimeline* action) {
    if (action == _actionTimeline) return;
    if (_actionTimeline) _actionTimeline->unlinkTimeline(this);
    _actionTimeline = action;
    if (_actionTimeline) _actionTimeline->linkTimeline(this);
}

void Timeline::resetSearchState() {
    _currentKeyFrame = nullptr;
    _currentKeyFrameIndex = 0;
    _fromIndex = 0;
    _toIndex = 0;
    _betweenDuration = 0;
    ++_listVersion;
}

void Timeline::addFrame(Frame* frame) {
    if (!frame) return;
    _frames.pushBack(frame);
    frame->setTimeline(this);
    resetSearchState();
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (!frame || index < 0 || index > _frames.size()) return;
    _frames.insert(index, frame);
    frame->setTimeline(this);
    resetSearchState();
}

void Timeline::removeFrame(Frame* frame) {
    if (!frame) return;
    frame->setTimeline(nullptr);
    if (!_frames.contains(frame)) return;
    resetSearchState();
    _frames.eraseObject(frame);
}

void Timeline::setNode(Node* node) {
    replaceRetained(_node, node);
    for (Frame* frame : Vector<Frame*>(_frames)) frame->setNode(node);
}

Timeline* Timeline::clone() {
    Timeline* timeline = create();
    if (!timeline) return nullptr;
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames) timeline->addFrame(frame->clone());
    return timeline;
}

void Timeline::gotoFrame(int frameIndex) {
    if (_frames.empty()) return;
    Hold self(this);
    searchKeyFrame(frameIndex);
    applyCurrentKeyFrame(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
    if (_frames.empty()) return;
    Hold self(this);
    advanceKeyFrame(frameIndex);
    applyCurrentKeyFrame(frameIndex);
}

void Timeline::applyCurrentKeyFrame(int frameIndex) {
    if (!_currentKeyFrame) return;
    Hold frame(_currentKeyFrame);
    float percent = 0.0f;
    if (_betweenDuration != 0)
        percent = static_cast<float>(static_cast<unsigned int>(frameIndex) - _currentKeyFrameIndex) /
                  static_cast<float>(_betweenDuration);
    _currentKeyFrame->apply(percent);
}

bool Timeline::enter(Frame* frame, Frame* next, int frameIndex) {
    const unsigned int version = _listVersion;
    Hold holdFrame(frame);
    Hold holdNext(next);
    _currentKeyFrame = frame;
    frame->enterFrame(next, frameIndex);
    return version == _listVersion;
}

void Timeline::searchKeyFrame(int frameIndex) {
    const unsigned int index = static_cast<unsigned int>(frameIndex);
    const int count = static_cast<int>(_frames.size());
    Frame* first = _frames.front();
    Frame* last = _frames.back();

    if (index < first->getFrameIndex()) {
        const unsigned int old = _currentKeyFrameIndex;
        _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _fromIndex = 0;
        _betweenDuration = first->getFrameIndex();
        if (old >= first->getFrameIndex() || _currentKeyFrame != first) enter(first, first, frameIndex);
        return;
    }
    if (index >= last->getFrameIndex()) {
        _fromIndex = count - 1;
        _toIndex = 0;
        _currentKeyFrameIndex = last->getFrameIndex();
        _betweenDuration = 0;
        if (last->isEnterWhenPassed() || _currentKeyFrame != last) enter(last, last, frameIndex);
        return;
    }

    // Frames out of order can leave the search without a segment: the state then stays as it was.
    int low = 0;
    int high = count - 1;
    int segment = -1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const unsigned int at = _frames.at(mid)->getFrameIndex();
        if (mid + 1 < count && at <= index && index < _frames.at(mid + 1)->getFrameIndex()) {
            segment = mid;
            break;
        }
        if (at > index)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (segment < 0) return;

    Frame* from = _frames.at(segment);
    Frame* to = _frames.at(segment + 1);
    const bool force = segment == 0 && _currentKeyFrameIndex < from->getFrameIndex();
    _fromIndex = segment;
    _toIndex = segment + 1;
    _currentKeyFrameIndex = from->getFrameIndex();
    _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    if (force || _currentKeyFrame != from) enter(from, to, frameIndex);
}

void Timeline::advanceKeyFrame(int frameIndex) {
    const unsigned int index = static_cast<unsigned int>(frameIndex);
    if (_currentKeyFrameIndex <= index && index < _currentKeyFrameIndex + _betweenDuration) return;

    const int count = static_cast<int>(_frames.size());
    Frame* first = _frames.front();
    Frame* last = _frames.back();
    if (index < first->getFrameIndex()) {
        _currentKeyFrameIndex = 0;
        _betweenDuration = first->getFrameIndex();
        enter(first, first, frameIndex);
        return;
    }

    unsigned int target = index;
    if (index >= last->getFrameIndex()) {
        if (_currentKeyFrameIndex >= last->getFrameIndex()) return;
        target = last->getFrameIndex();
    }

    if (_toIndex < 0 || _toIndex >= count) _toIndex = 0;
    Frame* from = nullptr;
    Frame* to = nullptr;
    // One lap at most: frames out of order may hold no segment for the target.
    for (int walked = 0; walked < count; ++walked) {
        _fromIndex = _toIndex;
        from = _frames.at(_fromIndex);
        _currentKeyFrameIndex = from->getFrameIndex();
        _toIndex = _fromIndex + 1 < count ? _fromIndex + 1 : 0;
        to = _frames.at(_toIndex);
        const unsigned int at = from->getFrameIndex();
        if (at == target || (at < target && target < to->getFrameIndex())) break;
        if (from->isEnterWhenPassed()) {
            const unsigned int version = _listVersion;
            Hold holdFrom(from);
            Hold holdTo(to);
            from->enterFrame(to, static_cast<int>(at));
            // A callback changed the list: the walk's positions mean nothing any more.
            if (version != _listVersion) return;
        }
    }
    if (_fromIndex == count - 1) to = from;
    _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    enter(from, to, static_cast<int>(target));
}

} // namespace timeline
} // namespace talvik2d
