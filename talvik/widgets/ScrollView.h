#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Rgb8Color.h"
#include "widgets/Layout.h"

namespace talvik2d {

class Touch;
class Event;

namespace ui {

class ScrollView;
class ScrollViewBar;

// The content layer of a scroll view. While the view clips, it visits only the children that overlap the
// view, so content far off screen costs nothing per frame (its pending layout and renderer fitting run when
// it comes back into view).
class ScrollInnerContainer : public Layout {
public:
    static ScrollInnerContainer* create(ScrollView* owner);
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // The view is going away: no more culling questions to it.
    void detachOwner() { _owner = nullptr; }
    // How many children the last visit walked.
    ssize_t getLastVisitedChildCount() const { return _lastVisitedCount; }

private:
    ScrollInnerContainer() = default;

    ScrollView* _owner = nullptr; // not retained: the view owns this container
    Node* _firstVisited = nullptr;
    Node* _lastVisited = nullptr;
    ssize_t _lastChildCount = -1;
    ssize_t _lastVisitedCount = 0;
};

// A clipping layout that shows a window onto a larger inner container, moved by touch drags with inertia
// and bounce, by timed automatic scrolls and by jumps, with up to two scroll bars.
class ScrollView : public Layout {
public:
    enum class Direction { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType {
        REACHED_TOP = 0,
        REACHED_BOTTOM = 1,
        REACHED_LEFT = 2,
        REACHED_RIGHT = 3,
        SCROLLING = 4,
        BOUNCED_TOP = 5,
        BOUNCED_BOTTOM = 6,
        BOUNCED_LEFT = 7,
        BOUNCED_RIGHT = 8,
        INNER_MOVED = 9,
        AUTO_SCROLL_DONE = 10,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;
    using Clock = std::function<int64_t()>;

    static ScrollView* create();
    ~ScrollView() override;

    // ---- process-wide settings ----
    // The screen density, in dots per inch, that takeover distances are measured with; 0 or less uses the
    // device's own figure.
    static void setTakeoverDensity(float dpi);
    static float getTakeoverDensity();
    // The wall clock of the touch history, in milliseconds; an empty function restores the real one.
    static void setTouchClock(const Clock& clock);

    // ---- direction and inner container ----
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    Layout* getInnerContainer() const { return _innerContainer; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    // ---- automatic scrolls and jumps ----
    virtual void stopAutoScroll();
    bool isAutoScrolling() const { return _autoScrolling; }
    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    // ---- events and settings ----
    virtual void addEventListener(const ccScrollViewCallback& callback);
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }

    // ---- scroll bars ----
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& position);
    void setScrollBarPositionFromCornerForVertical(const Vec2& position);
    Vec2 getScrollBarPositionFromCornerForVertical() const;
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& position);
    Vec2 getScrollBarPositionFromCornerForHorizontal() const;
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const;
    void setScrollBarColor(const Rgb8Color& color);
    Rgb8Color getScrollBarColor() const;
    void setScrollBarOpacity(uint8_t opacity);
    uint8_t getScrollBarOpacity() const;
    void setScrollBarAutoHideEnabled(bool enabled);
    bool isScrollBarAutoHideEnabled() const;
    void setScrollBarAutoHideTime(float time);
    float getScrollBarAutoHideTime() const;
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }

    // ---- node and widget overrides ----
    std::string getDescription() const override { return "ScrollView"; }
    using Layout::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void update(float dt) override;
    bool init() override;
    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    // The amount that would bring the inner container, moved by addition, back inside the boundary.
    virtual Vec2 getOutOfBoundaryAmount(const Vec2& addition);
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);
    virtual void startDecayingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    virtual void dragInnerContainer(const Vec2& deltaMove);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    virtual float getAutoScrollStopEpsilon() const;
    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void autoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    bool startBounceBackWhenOutOfBoundary();
    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    Vec2 calculateTouchMoveVelocity() const;
    float distanceInInches(const Vec2& distance) const;

    // Which children of the inner container overlap the view, as a half-open range of its sorted list;
    // only asked while the view clips.
    virtual void visibleChildRange(const Vector<Node*>& children, ssize_t& first, ssize_t& last);

protected:
    ScrollView();

    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override {}
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override { Layout::copyClonedWidgetChildren(model); }

    virtual void initScrollBar();
    virtual void removeScrollBar();
    void dispatchScrollEvent(EventType type);
    void processAutoScrolling(float deltaTime);
    bool isNecessaryAutoScrollBrake();
    void jumpInnerContainerTo(const Vec2& destination);
    bool hitTestTouchPoints(Touch* touch, Vec2& current, Vec2& previous);
    void recordTouchMove(const Vec2& deltaMove);
    // The out-of-boundary amount against the given boundaries.
    Vec2 outOfBoundaryAgainst(const Vec2& addition, float left, float right, float top, float bottom) const;
    void notifyBars(const Vec2& outOfBoundary);
    // Whether a child lies wholly outside the view (in the inner container's space).
    bool isOutsideView(const Node* child) const;
    // Culling reads children's boxes in the view's space: only sound while the container is only moved.
    bool isInnerContainerUntransformed() const;

    ScrollInnerContainer* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    bool _pressed = false;
    float _childFocusCancelOffsetInInch = 0.04375f;
    std::deque<Vec2> _touchMoveDisplacements;
    std::deque<float> _touchMoveTimeDeltas;
    int64_t _touchMovePreviousTimestamp = 0;
    float _touchTotalTimeThreshold = 0.5f;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0;
    float _autoScrollAccumulatedTime = 0;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty = true;
    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    // Shared so that a listener replaced while it runs lives until its call returns.
    std::shared_ptr<const ccScrollViewCallback> _eventCallback;

private:
    friend class ScrollViewBar;
    // Bars made for this view (its own and any made by scripts): their links are cleared when it dies.
    std::vector<ScrollViewBar*> _linkedBars;
};

} // namespace ui
} // namespace talvik2d
