#pragma once

#include "editor-support/scene-editor/timeline/Frame.h"
#include <unordered_set>

#include "runtime/Vector.h"

namespace talvik2d {

class Node;

namespace timeline {

class ActionTimeline;

// The key frames of one property of one node, in ascending frame-index order, and the segment the
// timeline stands in. A jump searches; a step walks on from the current segment and enters the frames
// it passes that want to be entered (event frames).
class Timeline : public Ref {
public:
    static Timeline* create();
    ~Timeline() override;

    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

    virtual const Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual void setNode(Node* node);
    virtual Node* getNode() const { return _node; }
    // The action learns of the link, so its end clears the link even when it never held this timeline.
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    virtual Timeline* clone();

    // The frames whose timeline link names this timeline (kept by Frame::setTimeline).
    void linkFrame(Frame* frame) { _linkedFrames.insert(frame); }
    void unlinkFrame(Frame* frame) { _linkedFrames.erase(frame); }

protected:
    Timeline() = default;

    virtual void applyCurrentKeyFrame(int frameIndex);
    virtual void searchKeyFrame(int frameIndex);
    virtual void advanceKeyFrame(int frameIndex);

    // Makes frame current and enters it; false when the frame list changed meanwhile (a callback added or
    // removed frames), which leaves the search state reset.
    bool enter(Frame* frame, Frame* next, int frameIndex);
    // Forgets the current segment: the list it pointed into changed.
    void resetSearchState();

    Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;
    unsigned int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    unsigned int _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;
    Node* _node = nullptr;
    // Bumped on every change of the frame list, so a walk notices a change made by a callback.
    unsigned int _listVersion = 0;
    std::unordered_set<Frame*> _linkedFrames;
};

} // namespace timeline
} // namespace talvik2d
