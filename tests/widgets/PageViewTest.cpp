#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/graph/Sprite.h"
#include "tests/widgets/ScrollKit.h"
#include "widgets/PageView.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using Direction = ScrollView::Direction;

namespace {

class PageViewTest : public scrollkit::ScrollTest {
protected:
    // A 100 x 100 page view at (100, 100) on the scene with three pages, counting TURNED events.
    PageView* placePages(int pages = 3) {
        PageView* view = hold(PageView::create());
        view->setContentSize(Size(100, 100));
        view->setPosition(Vec2(100, 100));
        for (int i = 0; i < pages; ++i) view->addPage(page("p" + std::to_string(i)));
        view->addEventListener([this](Ref*, PageView::EventType type) {
            if (type == PageView::EventType::TURNED) ++turned;
        });
        scene->addChild(view);
        frame();
        return view;
    }
    Widget* page(const std::string& name) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(30, 20));
        w->setName(name);
        return w;
    }
    // Five moves of step points 10 ms apart from a point, released at the last one at once.
    void flick(const Vec2& from, float step) {
        press(from);
        Vec2 at = from;
        for (int i = 0; i < 5; ++i) {
            now += 10;
            at.x += step;
            move(at);
        }
        release(at);
    }
    // Frames until the page view's automatic scroll ends; how many TURNED events came before the end.
    int settle(PageView* view) {
        int early = -1;
        for (int i = 0; i < 200 && view->isAutoScrolling(); ++i) {
            early = turned;
            frame();
        }
        return early;
    }
    int turned = 0;
};

TEST_F(PageViewTest, PagesTakeTheViewSizeAndDefaultsHold) {
    PageView* view = placePages();
    EXPECT_EQ(view->getDirection(), Direction::HORIZONTAL);
    EXPECT_EQ(view->getMagneticType(), ListView::MagneticType::CENTER);
    EXPECT_FALSE(view->isScrollBarEnabled());
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    for (Widget* p : view->getItems()) {
        EXPECT_EQ(p->getContentSize().width, 100);
        EXPECT_EQ(p->getContentSize().height, 100);
    }
    EXPECT_EQ(view->getInnerContainerSize().width, 300);
    EXPECT_NEAR(view->getAutoScrollStopEpsilon(), 0.001f, 1e-9);
}

TEST_F(PageViewTest, ASlowDragSnapsToTheNearestPageAndTurnedComesOnlyAtTheEnd) {
    PageView* view = placePages();
    settle(view);
    turned = 0;
    press(Vec2(190, 150));
    move(Vec2(130, 150)); // 60 points: page 1 is nearest the centre
    now += 1000;
    release(Vec2(130, 150));
    EXPECT_NEAR(view->getInnerContainerPosition().x, -60, 0.5);
    ASSERT_TRUE(view->isAutoScrolling());
    EXPECT_EQ(settle(view), 0) << "no TURNED while the page glides";
    EXPECT_EQ(turned, 1);
    // A page scroll ends within 0.001 of its eased progress: a tenth of a point short of 100 at most.
    EXPECT_NEAR(view->getInnerContainerPosition().x, -100, 0.1);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, FlicksTurnOnePageClampOrSnap) {
    struct Case {
        const char* name;
        ssize_t startPage;
        float slowDrag; // a first move, 1 s before the flick
        float flickStep;
        ssize_t endPage;
    } cases[] = {
        // 8 points every 10 ms: 800 points a second (4 moves over the release's 40 ms window).
        {"left from page 0 by less than half a page turns to page 1", 0, 0, -8, 1},
        {"a fast left flick from page 1 still turns one page", 1, 0, -9, 2},
        {"right from page 0 is clamped to page 0", 0, 0, 8, 0},
        {"left from the last page is clamped to it", 2, 0, -8, 2},
        {"toward the rest position snaps instead of turning", 1, -60, 8, 1},
    };
    for (const Case& c : cases) {
        PageView* view = placePages();
        view->setCurrentPageIndex(c.startPage);
        frame();
        turned = 0;
        Vec2 from(150, 150);
        if (c.slowDrag != 0) {
            press(Vec2(190, 150));
            move(Vec2(190 + c.slowDrag, 150));
            now += 1000;
            from = Vec2(190 + c.slowDrag, 150);
            Vec2 at = from;
            for (int i = 0; i < 5; ++i) {
                now += 10;
                at.x += c.flickStep;
                move(at);
            }
            release(at);
        } else {
            flick(from, c.flickStep);
        }
        ASSERT_TRUE(view->isAutoScrolling()) << c.name;
        EXPECT_EQ(settle(view), 0) << c.name;
        EXPECT_EQ(turned, 1) << c.name;
        EXPECT_EQ(view->getCurrentPageIndex(), c.endPage) << c.name;
        EXPECT_NEAR(view->getInnerContainerPosition().x, -100.0f * c.endPage, 0.25) << c.name;
        view->removeFromParent();
    }
}

TEST_F(PageViewTest, JumpsAndPageIndexesOutOfRange) {
    PageView* view = placePages();
    settle(view);
    turned = 0;
    view->setCurrentPageIndex(2);
    EXPECT_NEAR(view->getInnerContainerPosition().x, -200, 1e-3);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(turned, 0) << "jumps send nothing";
    for (ssize_t bad : {ssize_t(3), ssize_t(-1), ssize_t(1000)}) {
        view->setCurrentPageIndex(bad);
        view->scrollToPage(bad);
        view->removePageAtIndex(bad);
        view->insertPage(page("extra"), bad == 3 ? 4 : bad);
        EXPECT_FALSE(view->isAutoScrolling()) << bad;
        EXPECT_EQ(view->getCurrentPageIndex(), 2) << bad;
        EXPECT_EQ(view->getItems().size(), 3) << bad;
    }
    view->insertPage(page("new"), 3);
    EXPECT_EQ(view->getItems().size(), 4);
    frame(); // lays the new page out: scrolling to a page reads where it lies
    view->scrollToPage(3);
    EXPECT_TRUE(view->isAutoScrolling());
    settle(view);
    EXPECT_EQ(turned, 1);
    EXPECT_EQ(view->getCurrentPageIndex(), 3);
    view->removePage(view->getItem(0));
    EXPECT_EQ(view->getItems().size(), 3);
}

TEST_F(PageViewTest, IndicatorDots) {
    PageView* view = hold(PageView::create());
    view->setContentSize(Size(100, 100));
    view->setIndicatorEnabled(true);
    PageViewIndicator* indicator = view->getIndicator();
    ASSERT_NE(indicator, nullptr);
    view->setIndicatorEnabled(true);
    EXPECT_EQ(view->getIndicator(), indicator) << "enabling twice keeps one indicator";
    EXPECT_EQ(indicator->getIndexNodes().size(), 0);
    EXPECT_FALSE(indicator->getCurrentIndexNode()->isVisible());
    for (int i = 0; i < 3; ++i) view->addPage(page("p" + std::to_string(i)));
    ASSERT_EQ(indicator->getIndexNodes().size(), 3);
    const float xs[] = {-55, 0, 55};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(indicator->getIndexNodes().at(i)->getPositionX(), xs[i], 1e-4) << i;
        EXPECT_NEAR(indicator->getIndexNodes().at(i)->getPositionY(), 16, 1e-4) << i;
    }
    EXPECT_TRUE(indicator->getCurrentIndexNode()->isVisible());
    EXPECT_EQ(view->getIndicatorPosition(), Vec2(50, 10));
    EXPECT_EQ(view->getIndicatorSelectedIndexColor(), Rgb8Color(100, 100, 255));
    view->setCurrentPageIndex(2);
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), Vec2(55, 16));
    view->setCurrentPageIndex(1);
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), Vec2(0, 16));

    view->setIndicatorSpaceBetweenIndexNodes(8);
    EXPECT_NEAR(indicator->getIndexNodes().at(0)->getPositionX(), 16 - (96 + 16) / 2.0f, 1e-4);
    view->removePageAtIndex(0);
    EXPECT_EQ(indicator->getIndexNodes().size(), 2);
    view->setIndicatorPosition(Vec2(30, 40));
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.3f, 0.4f));

    // A vertical view: a column from the top, right of the origin.
    view->setDirection(Direction::VERTICAL);
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.1f, 0.5f));
    EXPECT_EQ(view->getIndicatorPosition(), Vec2(10, 50));
    EXPECT_NEAR(indicator->getIndexNodes().at(0)->getPositionY(), 20, 1e-4);
    EXPECT_NEAR(indicator->getIndexNodes().at(1)->getPositionY(), -20, 1e-4);
    EXPECT_NEAR(indicator->getIndexNodes().at(0)->getPositionX(), 16, 1e-4);

    view->setIndicatorEnabled(false);
    EXPECT_EQ(view->getIndicator(), nullptr);
    view->setIndicatorPosition(Vec2(70, 70));
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.1f, 0.5f)) << "no indicator, no change";

    // A zero-sized view has no fraction to give: the anchor stays, nothing turns NaN.
    PageView* empty = hold(PageView::create());
    empty->setIndicatorEnabled(true);
    empty->setIndicatorPosition(Vec2(30, 40));
    EXPECT_EQ(empty->getIndicatorPositionAsAnchorPoint(), Vec2(0.5f, 0.1f));
    EXPECT_EQ(empty->getIndicatorPosition(), Vec2(30, 40));
}

TEST_F(PageViewTest, AListenerThatReplacesItselfWhileItRuns) {
    PageView* view = placePages();
    std::vector<std::string> heard;
    const std::string name = "first listener, long enough to live on the heap";
    view->addEventListener([view, &heard, name](Ref*, PageView::EventType) {
        view->addEventListener([&heard](Ref*, PageView::EventType) { heard.push_back("second"); });
        heard.push_back(name); // reads this listener's own state after replacing it
    });
    view->scrollToPage(1);
    settle(view);
    view->scrollToPage(2);
    settle(view);
    EXPECT_EQ(heard, (std::vector<std::string>{name, "second"}));
}

TEST_F(PageViewTest, TurnedCallbacksThatRemovePagesOrTheView) {
    const ssize_t sceneChildren = scene->getChildrenCount(); // its camera
    PageView* view = PageView::create();
    view->setContentSize(Size(100, 100));
    view->setPosition(Vec2(100, 100));
    for (int i = 0; i < 3; ++i) view->addPage(page("p" + std::to_string(i)));
    scene->addChild(view);
    frame();
    int calls = 0;
    view->addEventListener([&calls](Ref* sender, PageView::EventType) {
        auto* pages = static_cast<PageView*>(sender);
        if (++calls == 1) {
            pages->removePageAtIndex(pages->getCurrentPageIndex());
            pages->scrollToPage(0);
        } else {
            pages->removeFromParent();
        }
    });
    view->scrollToPage(2);
    for (int i = 0; i < 200 && calls < 2; ++i) frame();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren);
    frame();
}

} // namespace
