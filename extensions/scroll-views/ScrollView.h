#pragma once

#include <map>
#include <string>
#include <vector>

#include "renderer/CustomCommand.h"
#include "runtime/RefPtr.h"
#include "runtime/Rect.h"
#include "scene/actions/ActionTween.h"
#include "scene/graph/Layer.h"

namespace talvik2d {

class Action;
class EventListenerTouchOneByOne;
class Touch;

namespace extension {

class ScrollView;

enum class ScrollDirection { None = -1, Horizontal = 0, Vertical = 1, Both = 2 };

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() {}
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

// A window of viewSize onto a larger container that follows the finger, decelerates, bounces back inside
// its limits and pinch-zooms; drawing is clipped to the window with the scissor test.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    ScrollView();
    ~ScrollView() override;

    bool init() override;
    bool initWithViewSize(Size size, Node* container = nullptr);

    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float duration);
    void stopAnimatedContentOffset();

    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float scale, float duration);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }

    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    bool isNodeVisible(Node* node);
    void pause(Ref* sender);
    void resume(Ref* sender);

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const;
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }

    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer() { return _container; }
    void setContainer(Node* container);

    ScrollDirection getDirection() const { return _direction; }
    virtual void setDirection(ScrollDirection direction) { _direction = direction; }

    ScrollViewDelegate* getDelegate() { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    // Objects that stand behind the delegate and data source (script bridges): retained here, out of the
    // scripts' reach, for as long as the view lives or until replaced under the same key.
    void keepBridge(const std::string& key, Ref* bridge);
    Ref* getBridge(const std::string& key) const;

    void updateInset();
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }
    bool hasVisibleParents() const;
    Rect getWorldViewRect();

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void updateTweenAction(float value, const std::string& key) override;

    // The tracked touches (for tests and the table's single-touch rules).
    size_t trackedTouchCount() const { return _touches.size(); }

protected:
    // Whether container may become the container: not this view or a node above it, nor another's child.
    bool canTakeContainer(const Node* container, const char* caller) const;
    void settleContainer(bool animated);
    void decelerateStep(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void clipBegin();
    void clipEnd();
    void handleZoom();
    void dropTouch(Touch* touch);
    void dropTouchesNobodyEnds();
    void endGestureIfNoTouches();

    ScrollViewDelegate* _delegate = nullptr;
    ScrollDirection _direction = ScrollDirection::Both;
    bool _dragging = false;
    Node* _container = nullptr; // a child, and retained apart from that
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0;
    // Held: a touch that never ends (a script's, a lost platform event) is freed by its maker.
    std::vector<RefPtr<Touch>> _touches;
    Size _viewSize;
    float _minScale = 0;
    float _maxScale = 0;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    std::map<std::string, Ref*> _bridges;
    KeptListener<EventListenerTouchOneByOne> _touchListener;
    CustomCommand _clipBeginCommand;
    CustomCommand _clipEndCommand;
    // Held: anything may stop the container's actions, which frees the action.
    RefPtr<Action> _animatedScroll;
};

} // namespace extension
} // namespace talvik2d
