#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/widgets/ScrollKit.h"
#include "widgets/LayoutParameter.h"
#include "widgets/ListView.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using scrollkit::kStep;
using Direction = ScrollView::Direction;
using Magnetic = ListView::MagneticType;

namespace {

// An item that counts how often it is visited and whose pending renderer fitting is visible.
class CountingItem : public Widget {
public:
    static CountingItem* create(const Size& size) {
        auto* item = new CountingItem();
        item->init();
        item->autorelease();
        item->ignoreContentAdaptWithSize(false);
        item->setContentSize(size);
        return item;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        ++visits;
        Widget::visit(renderer, parentTransform, parentFlags);
    }
    void markRenderersDirty() { rendererDirty = true; }
    int visits = 0;
    int fits = 0;
    bool rendererDirty = false;

protected:
    void adaptRenderers() override {
        if (!rendererDirty) return;
        rendererDirty = false;
        ++fits;
    }
};

class ListViewTest : public scrollkit::ScrollTest {
protected:
    ListView* makeList(Direction direction, const Size& size = Size(100, 100)) {
        ListView* list = hold(ListView::create());
        list->setDirection(direction);
        list->setContentSize(size);
        return list;
    }
    Widget* item(float width, float height, const std::string& name = "") {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(width, height));
        w->setName(name);
        return w;
    }
    float marginTop(Widget* w) const { return w->getLayoutParameter()->getMargin().top; }
    float marginLeft(Widget* w) const { return w->getLayoutParameter()->getMargin().left; }
};

TEST_F(ListViewTest, InnerSizesAndMargins) {
    ListView* list = makeList(Direction::VERTICAL);
    list->setItemsMargin(10);
    list->pushBackCustomItem(item(100, 40));
    list->pushBackCustomItem(item(100, 50));
    list->pushBackCustomItem(item(100, 60));
    list->doLayout();
    EXPECT_EQ(list->getInnerContainerSize().height, 40 + 50 + 60 + 2 * 10);
    EXPECT_EQ(list->getInnerContainerSize().width, 100);
    EXPECT_EQ(marginTop(list->getItem(0)), 0);
    EXPECT_EQ(marginTop(list->getItem(1)), 10);
    EXPECT_EQ(marginTop(list->getItem(2)), 10);
    // Laid out from the top, the gaps between: 170 - 40 = 130, 130 - 10 - 50 = 70, 70 - 10 - 60 = 0.
    list->getInnerContainer()->doLayout();
    EXPECT_EQ(list->getItem(0)->getBottomBoundary(), 130);
    EXPECT_EQ(list->getItem(1)->getBottomBoundary(), 70);
    EXPECT_EQ(list->getItem(2)->getBottomBoundary(), 0);
    EXPECT_EQ(list->getInnerContainerPosition().y, 100 - 170) << "top aligned";

    ListView* empty = makeList(Direction::VERTICAL);
    empty->setItemsMargin(10);
    empty->doLayout();
    EXPECT_EQ(empty->getInnerContainerSize().height, 100) << "no gap without items";

    ListView* row = makeList(Direction::HORIZONTAL);
    row->setItemsMargin(5);
    row->setGravity(ListView::Gravity::BOTTOM);
    row->pushBackCustomItem(item(70, 30));
    row->pushBackCustomItem(item(80, 30));
    row->doLayout();
    EXPECT_EQ(row->getInnerContainerSize().width, 155);
    EXPECT_EQ(row->getInnerContainerSize().height, 100);
    EXPECT_EQ(marginLeft(row->getItem(0)), 0);
    EXPECT_EQ(marginLeft(row->getItem(1)), 5);
    EXPECT_EQ(row->getItem(1)->getLeftBoundary(), 75);
    EXPECT_EQ(row->getItem(1)->getBottomBoundary(), 0) << "bottom gravity";
    auto* linear = dynamic_cast<LinearLayoutParameter*>(row->getItem(0)->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::Gravity::BOTTOM);
}

TEST_F(ListViewTest, SelectedIndexFollowsInsertsAndRemoves) {
    ListView* list = makeList(Direction::VERTICAL);
    for (int i = 0; i < 5; ++i) list->pushBackCustomItem(item(100, 30, "i" + std::to_string(i)));
    struct Step {
        const char* name;
        std::function<void(ListView*)> act;
        ssize_t selected;
        ssize_t count;
    } steps[] = {
        {"start", [](ListView*) {}, -1, 5},
        {"inserting with nothing selected", [this](ListView* l) { l->insertCustomItem(item(100, 30, "x"), 0); }, -1, 6},
        {"tap on item 3 selects it", [this](ListView*) { tap(Vec2(150, 105)); }, 3, 6},
        {"insert before", [this](ListView* l) { l->insertCustomItem(item(100, 30, "y"), 1); }, 4, 7},
        {"insert at the selected index", [this](ListView* l) { l->insertCustomItem(item(100, 30, "z"), 4); }, 5, 8},
        {"insert after", [this](ListView* l) { l->insertCustomItem(item(100, 30, "w"), 6); }, 5, 9},
        {"remove before", [](ListView* l) { l->removeItem(0); }, 4, 8},
        {"remove after", [](ListView* l) { l->removeLastItem(); }, 4, 7},
        // Items the container refuses are not listed either: laid out and hit-tested, they are not its children.
        {"the list as its own item", [](ListView* l) { l->pushBackCustomItem(l); }, 4, 7},
        {"another list's item inserted",
         [this](ListView* l) {
             ListView* other = makeList(Direction::VERTICAL);
             Widget* theirs = item(100, 30);
             other->pushBackCustomItem(theirs);
             l->insertCustomItem(theirs, 0);
         },
         4, 7},
        {"index past the end ignored", [this](ListView* l) { l->insertCustomItem(item(100, 30), 8); }, 4, 7},
        {"negative index ignored", [this](ListView* l) { l->insertCustomItem(item(100, 30), -1); }, 4, 7},
        {"removing past the end ignored", [](ListView* l) { l->removeItem(7); }, 4, 7},
        {"remove the selected", [](ListView* l) { l->removeItem(4); }, -1, 6},
        {"select again, remove all",
         [this](ListView* l) {
             tap(Vec2(150, 100 + 100 - 15));
             EXPECT_EQ(l->getCurSelectedIndex(), 0);
             l->removeAllItems();
         },
         -1, 0},
    };
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    for (ssize_t i = 0; i < list->getItems().size(); ++i) list->getItem(i)->setTouchEnabled(true);
    frame();
    for (const Step& s : steps) {
        s.act(list);
        for (Widget* w : list->getItems()) w->setTouchEnabled(true);
        frame();
        EXPECT_EQ(list->getCurSelectedIndex(), s.selected) << s.name;
        EXPECT_EQ(list->getItems().size(), s.count) << s.name;
        EXPECT_EQ(list->getChildrenCount(), s.count) << s.name;
    }
}

TEST_F(ListViewTest, SelectionEventsFromTouches) {
    ListView* list = makeList(Direction::VERTICAL);
    for (int i = 0; i < 5; ++i) {
        Widget* w = item(100, 30);
        w->setTouchEnabled(true);
        list->pushBackCustomItem(w);
    }
    std::vector<int> selections;
    list->addEventListener(
        [&selections](Ref*, ListView::EventType type) { selections.push_back(static_cast<int>(type)); });
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    frame();
    tap(Vec2(150, 185));
    EXPECT_EQ(selections, (std::vector<int>{0, 1}));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
    // Taken over for scrolling: the item loses its highlight and no end is reported.
    selections.clear();
    press(Vec2(150, 155));
    move(Vec2(150, 175));
    release(Vec2(150, 175));
    EXPECT_EQ(selections, (std::vector<int>{0}));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
}

TEST_F(ListViewTest, ClosestItemsAndEmptyQueries) {
    ListView* list = makeList(Direction::VERTICAL);
    EXPECT_EQ(list->getCenterItemInCurrentView(), nullptr);
    for (int i = 0; i < 10; ++i) list->pushBackCustomItem(item(100, 40, "i" + std::to_string(i)));
    list->doLayout();
    list->getInnerContainer()->doLayout();
    // At the top the view shows content 300..400: items 0, 1 and 2 are centred at 380, 340 and 300.
    EXPECT_EQ(list->getTopmostItemInCurrentView()->getName(), "i0");
    EXPECT_EQ(list->getCenterItemInCurrentView()->getName(), "i1");
    EXPECT_EQ(list->getBottommostItemInCurrentView()->getName(), "i2");
    EXPECT_EQ(list->getLeftmostItemInCurrentView(), nullptr);
    EXPECT_EQ(list->getRightmostItemInCurrentView(), nullptr);
    list->jumpToBottom();
    EXPECT_EQ(list->getBottommostItemInCurrentView()->getName(), "i9");
    EXPECT_EQ(list->getClosestItemToPosition(Vec2(50, 175), Vec2(0.5f, 0.5f))->getName(), "i5");

    ListView* row = makeList(Direction::HORIZONTAL);
    row->pushBackCustomItem(item(40, 100, "a"));
    row->pushBackCustomItem(item(40, 100, "b"));
    row->pushBackCustomItem(item(40, 100, "c"));
    row->doLayout();
    row->getInnerContainer()->doLayout();
    EXPECT_EQ(row->getTopmostItemInCurrentView(), nullptr);
    EXPECT_EQ(row->getLeftmostItemInCurrentView()->getName(), "a");
    EXPECT_EQ(row->getRightmostItemInCurrentView()->getName(), "c");
}

TEST_F(ListViewTest, ClosestItemLookupIsLogarithmic) {
    for (int n : {2, 17, 1000, 10000}) {
        ListView* list = makeList(Direction::VERTICAL);
        for (int i = 0; i < n; ++i) list->pushBackCustomItem(item(100, 20, std::to_string(i)));
        list->doLayout();
        list->getInnerContainer()->doLayout();
        const float innerHeight = list->getInnerContainerSize().height;
        for (int target : {0, n / 3, n - 1}) {
            const float y = innerHeight - 20.0f * target - 10;
            Widget* found = list->getClosestItemToPosition(Vec2(50, y), Vec2(0.5f, 0.5f));
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->getName(), std::to_string(target)) << n;
            EXPECT_LE(list->getLastClosestItemProbeCount(), 3 + static_cast<int>(std::ceil(std::log2(n)))) << n;
        }
    }
}

TEST_F(ListViewTest, JumpToItemAndMagneticBoundaries) {
    struct Case {
        const char* name;
        Magnetic magnetic;
        bool allowedOut;
        bool bounce;
        ssize_t index;
        float expectedY;
    } cases[] = {
        // Ten 40-high items, 400 high; centring item 0 would put the inner container at 50 - 380 = -330.
        {"no magnetism: stops at the top", Magnetic::NONE, true, false, 0, -300},
        {"centre magnetism: the first item centred", Magnetic::CENTER, true, false, 0, -330},
        {"centre magnetism kept in the plain boundary", Magnetic::CENTER, false, false, 0, -300},
        {"bounce on: no clamping", Magnetic::NONE, true, true, 0, -330},
        {"centre: the last item centred", Magnetic::CENTER, true, false, 9, 30},
        {"no magnetism: the last item stops at the bottom", Magnetic::NONE, true, false, 9, 0},
        {"a middle item", Magnetic::NONE, true, false, 5, 50 - 180},
        {"index past the end does nothing", Magnetic::NONE, true, false, 10, -300},
        {"negative index does nothing", Magnetic::NONE, true, false, -1, -300},
    };
    for (const Case& c : cases) {
        ListView* list = makeList(Direction::VERTICAL);
        for (int i = 0; i < 10; ++i) list->pushBackCustomItem(item(100, 40));
        list->setBounceEnabled(c.bounce);
        list->setMagneticAllowedOutOfBoundary(c.allowedOut);
        list->doLayout();
        list->setMagneticType(c.magnetic);
        list->stopAutoScroll();
        list->jumpToItem(c.index, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
        EXPECT_NEAR(list->getInnerContainerPosition().y, c.expectedY, 1e-3) << c.name;
    }
}

TEST_F(ListViewTest, MagneticSnapAfterARestingRelease) {
    ListView* list = makeList(Direction::VERTICAL);
    for (int i = 0; i < 10; ++i) list->pushBackCustomItem(item(100, 40, std::to_string(i)));
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    frame();
    // Items centred at 380 - 40 i; at the top the centre shows content 350: item 1 (340) glides to it.
    list->setMagneticType(Magnetic::CENTER);
    runAutoScroll(list);
    EXPECT_NEAR(list->getInnerContainerPosition().y, 50 - 340, 1e-3);
    // From the top, drag by 25 and rest before lifting: no inertia; the centre shows content 325, nearest
    // item 1 again, which glides back in a second.
    list->jumpToPercentVertical(0);
    press(Vec2(150, 150));
    move(Vec2(150, 175));
    now += 1000;
    release(Vec2(150, 175));
    ASSERT_TRUE(list->isAutoScrolling());
    EXPECT_NEAR(list->getInnerContainerPosition().y, -275, 0.5);
    int frames = 0;
    while (list->isAutoScrolling() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_LE(frames, 60);
    EXPECT_GE(frames, 55);
    EXPECT_NEAR(list->getInnerContainerPosition().y, -290, 1e-3);
    EXPECT_EQ(list->getCenterItemInCurrentView()->getName(), "1");
}

TEST_F(ListViewTest, InertiaEndsOnAnItemWithMagnetism) {
    ListView* list = makeList(Direction::VERTICAL);
    for (int i = 0; i < 20; ++i) list->pushBackCustomItem(item(100, 40, std::to_string(i)));
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    frame();
    list->setMagneticType(Magnetic::CENTER);
    runAutoScroll(list);
    // Snapped to item 1 at -690; five 10-point moves bring it to -640 (content 690 at the centre). The
    // flick of 500 points a second glides 350 points: the item nearest content 340 is item 11 (centre
    // 780 - 40 i = 340), and the glide ends with it on the centre.
    press(Vec2(150, 110));
    for (int i = 0; i < 5; ++i) {
        now += 20;
        move(Vec2(150, 120 + 10.0f * i));
    }
    release(Vec2(150, 160));
    ASSERT_TRUE(list->isAutoScrolling());
    while (list->isAutoScrolling()) frame();
    EXPECT_EQ(list->getCenterItemInCurrentView()->getName(), "11");
    EXPECT_NEAR(list->getInnerContainerPosition().y, 50 - 340, 1e-2);
}

TEST_F(ListViewTest, OnlyItemsInTheClippedViewAreVisited) {
    ListView* list = makeList(Direction::VERTICAL);
    std::vector<CountingItem*> items;
    for (int i = 0; i < 200; ++i) {
        CountingItem* it = CountingItem::create(Size(100, 20));
        items.push_back(it);
        list->pushBackCustomItem(it);
    }
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    frame();
    auto* inner = dynamic_cast<ScrollInnerContainer*>(list->getInnerContainer());
    ASSERT_NE(inner, nullptr);
    for (CountingItem* it : items) it->visits = 0;
    frame();
    EXPECT_LE(inner->getLastVisitedChildCount(), 6);
    EXPECT_EQ(items[0]->visits, 1);
    EXPECT_EQ(items[4]->visits, 1);
    EXPECT_EQ(items[10]->visits, 0);
    EXPECT_EQ(items[199]->visits, 0);

    // An item off screen keeps its pending fitting until it comes into view.
    items[100]->markRenderersDirty();
    frame();
    EXPECT_EQ(items[100]->fits, 0);
    items[0]->visits = 0;
    list->jumpToItem(100, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    frame();
    EXPECT_EQ(items[100]->fits, 1);
    EXPECT_EQ(items[0]->visits, 0) << "item 0 is off screen now";
    // Its transform was refreshed on the way in: it draws where it lies.
    const Vec2 world = items[100]->convertToWorldSpace(Vec2());
    EXPECT_NEAR(world.y, 100 + 50 - 10, 1e-3);

    // Without clipping everything is drawn.
    list->setClippingEnabled(false);
    frame();
    EXPECT_EQ(inner->getLastVisitedChildCount(), 200);
}

TEST_F(ListViewTest, DefaultItemsAndClones) {
    ListView* list = makeList(Direction::VERTICAL);
    list->pushBackDefaultItem();
    EXPECT_EQ(list->getItems().size(), 0) << "no model, no item";
    Widget* model = item(100, 40, "model");
    list->setItemModel(model);
    list->pushBackDefaultItem();
    list->pushBackDefaultItem();
    list->insertDefaultItem(1);
    list->insertDefaultItem(9);
    EXPECT_EQ(list->getItems().size(), 3);
    EXPECT_EQ(list->getItem(1)->getName(), "model");
    EXPECT_NE(list->getItem(1), model);
    list->setItemsMargin(4);
    list->setGravity(ListView::Gravity::RIGHT);
    auto* copy = dynamic_cast<ListView*>(hold(list->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 3);
    EXPECT_EQ(copy->getItemsMargin(), 4);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::RIGHT);
    EXPECT_EQ(copy->getItemModel(), model);
    copy->doLayout();
    EXPECT_EQ(copy->getInnerContainerSize().height, 3 * 40 + 2 * 4);
    EXPECT_NE(copy->getItem(0), list->getItem(0));
}

TEST_F(ListViewTest, SelectionCallbacksThatRemoveTheList) {
    const ssize_t sceneChildren = scene->getChildrenCount(); // its camera
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 100));
    Widget* w = item(100, 30);
    w->setTouchEnabled(true);
    list->pushBackCustomItem(w);
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    frame();
    int calls = 0;
    list->addEventListener([&calls](Ref* sender, ListView::EventType) {
        ++calls;
        static_cast<Node*>(sender)->removeFromParent();
    });
    tap(Vec2(150, 185));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren);
    frame();
}

} // namespace
