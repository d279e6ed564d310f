#pragma once

#include <functional>
#include <string>

#include "runtime/Vector.h"
#include "scene/graph/ProtectedNode.h"
#include "scene/graph/Sprite.h"
#include "widgets/ListView.h"

namespace talvik2d {

class Sprite;

namespace ui {

// A row (or column) of dots, one per page, with a dot over the current page's.
class PageViewIndicator : public ProtectedNode {
public:
    static PageViewIndicator* create();
    ~PageViewIndicator() override;

    void setDirection(ScrollView::Direction direction);
    ScrollView::Direction getDirection() const { return _direction; }
    void reset(ssize_t numberOfTotalPages);
    void indicate(ssize_t index);
    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Rgb8Color& color);
    Rgb8Color getSelectedIndexColor() const;
    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }
    bool init() override;

private:
    PageViewIndicator() = default;
    void rearrange();
    void increaseNumberOfPages();
    void decreaseNumberOfPages();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 23;
};

// A list of view-sized pages, by default horizontal with centre magnetism and no scroll bars: a flick turns
// one page, a slow drag snaps to the nearest one; an optional indicator marks the current page.
class PageView : public ListView {
public:
    enum class EventType { TURNED = 0 };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    ~PageView() override;

    // ---- pages ----
    void addPage(Widget* page) { pushBackCustomItem(page); }
    void insertPage(Widget* page, ssize_t index) { insertCustomItem(page, index); }
    void removePage(Widget* page) { removeItem(getIndex(page)); }
    void removePageAtIndex(ssize_t index) { removeItem(index); }
    void removeAllPages() { removeAllItems(); }
    void setCurrentPageIndex(ssize_t index);
    ssize_t getCurrentPageIndex() const { return _currentPageIndex; }
    void scrollToPage(ssize_t index);
    void scrollToItem(ssize_t index);
    using ListView::scrollToItem;
    void addEventListener(const ccPageViewCallback& callback);
    using ScrollView::addEventListener;

    // ---- indicator ----
    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    void setIndicatorPositionAsAnchorPoint(const Vec2& point);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    void setIndicatorPosition(const Vec2& position);
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float space);
    float getIndicatorSpaceBetweenIndexNodes() const;
    void setIndicatorSelectedIndexColor(const Rgb8Color& color);
    Rgb8Color getIndicatorSelectedIndexColor() const;
    PageViewIndicator* getIndicator() const { return _indicator; }

    // ---- overrides ----
    std::string getDescription() const override { return "PageView"; }
    bool init() override;
    void doLayout() override;
    void setDirection(Direction direction) override;
    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override { return 0.001f; }

protected:
    PageView() = default;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onItemListChanged() override;
    void remedyItemLayoutParameter(Widget* item, ssize_t index) override;
    void refreshIndicatorPosition();

    PageViewIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint{0.5f, 0.1f};
    ssize_t _currentPageIndex = -1;
    ccPageViewCallback _pageViewEventCallback;
};

} // namespace ui
} // namespace talvik2d
