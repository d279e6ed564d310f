#pragma once

#include "scene/graph/ProtectedNode.h"
#include "widgets/ScrollView.h"

namespace talvik2d {

class Sprite;

namespace ui {

// The scroll indicator of a scroll view: a capsule along the view's right (vertical) or bottom (horizontal)
// edge whose length shows how much of the content is visible and whose place shows where; it shrinks while
// the content is pulled past an end and fades out shortly after scrolling stops.
class ScrollViewBar : public ProtectedNode {
public:
    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);
    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    ~ScrollViewBar() override;

    void setPositionFromCorner(const Vec2& position);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float time) { _autoHideTime = time; }
    float getAutoHideTime() const { return _autoHideTime; }
    // Places and sizes the bar for the view's inner container; outOfBoundary is the view's current amount.
    virtual void onScrolled(const Vec2& outOfBoundary);
    void onTouchBegan();
    void onTouchEnded();

    // The opacity shown while visible; what is shown at a moment is the bar's own business.
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }
    uint8_t getOpacity() const override { return _opacity; }
    void onEnter() override;
    void update(float deltaTime) override;
    bool init() override;

    ScrollView* getScrollView() const { return _scrollView; }
    ScrollView::Direction getDirection() const { return _direction; }
    Sprite* getBody() const { return _body; }
    Sprite* getUpperHalfCircle() const { return _upperHalfCircle; }
    Sprite* getLowerHalfCircle() const { return _lowerHalfCircle; }

private:
    friend class ScrollView;
    void showOpacity(uint8_t opacity) { ProtectedNode::setOpacity(opacity); }

    // Not retained; cleared by the view's destructor.
    ScrollView* _scrollView;
    ScrollView::Direction _direction;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = 102;
    float _marginFromBoundary = 20;
    float _marginForLength = 20;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0;
};

} // namespace ui
} // namespace talvik2d
