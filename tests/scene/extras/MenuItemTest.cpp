#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../SpriteTestSupport.h"
#include "kit/DirectorKit.h"
#include "scene/extras/MenuItem.h"
#include "scene/extras/MenuItemFont.h"
#include "scene/extras/MenuItemImage.h"
#include "scene/extras/MenuItemLabel.h"
#include "scene/extras/MenuItemSprite.h"
#include "scene/extras/MenuItemToggle.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

using namespace talvik2d;

namespace {

class MenuItemTest : public testkit::DirectorTest {
protected:
    Node* image(const Size& size) {
        Node* node = Node::create();
        node->setContentSize(size);
        return node;
    }
};

TEST_F(MenuItemTest, ABaseItemCallsItsCallbackOnlyWhileEnabled) {
    std::vector<Ref*> calls;
    MenuItem* item = MenuItem::create([&](Ref* sender) { calls.push_back(sender); });
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    item->activate();
    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(calls, std::vector<Ref*>{item});
    item->selected();
    EXPECT_TRUE(item->isSelected());
    item->unselected();
    EXPECT_FALSE(item->isSelected());

    item->setContentSize(Size(40, 20));
    item->setPosition(100, 50);
    const Rect rect = item->rect();
    EXPECT_EQ(rect.origin, Vec2(80, 40));
    EXPECT_TRUE(rect.size.equals(Size(40, 20)));
    item->setTag(3);
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = 3>");
}

// Which of normal, selected and disabled images show.
struct SpriteShows {
    bool normal;
    bool selected;
    bool disabled;
};

void expectShows(MenuItemSprite* item, const SpriteShows& shows) {
    EXPECT_EQ(item->getNormalImage()->isVisible(), shows.normal);
    if (item->getSelectedImage()) {
        EXPECT_EQ(item->getSelectedImage()->isVisible(), shows.selected);
    }
    if (item->getDisabledImage()) {
        EXPECT_EQ(item->getDisabledImage()->isVisible(), shows.disabled);
    }
}

TEST_F(MenuItemTest, ASpriteItemShowsTheImageOfItsState) {
    Node* normal = image(Size(30, 20));
    Node* selected = image(Size(31, 21));
    Node* disabled = image(Size(32, 22));
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
    EXPECT_EQ(normal->getParent(), item);
    EXPECT_EQ(normal->getAnchorPoint(), Vec2(0, 0));
    expectShows(item, {true, false, false});
    item->selected();
    expectShows(item, {false, true, false});
    item->unselected();
    expectShows(item, {true, false, false});
    item->setEnabled(false);
    expectShows(item, {false, false, true});
    item->setEnabled(true);
    expectShows(item, {true, false, false});

    // Without a disabled image a disabled item keeps its normal one.
    MenuItemSprite* plain = MenuItemSprite::create(image(Size(10, 10)), image(Size(10, 10)));
    plain->setEnabled(false);
    expectShows(plain, {true, false, false});
    // Without a selected image selecting keeps the normal one.
    MenuItemSprite* single = MenuItemSprite::create(image(Size(10, 10)), nullptr);
    single->selected();
    expectShows(single, {true, false, false});
}

TEST_F(MenuItemTest, ReplacingASpriteItemsImagesSwapsChildren) {
    Node* normal = image(Size(30, 20));
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr);
    Node* bigger = image(Size(60, 40));
    item->setNormalImage(bigger);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1);
    EXPECT_TRUE(item->getContentSize().equals(Size(60, 40)));
    item->setSelectedImage(bigger); // the normal image cannot take a second role
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    item->setNormalImage(nullptr); // the size stays
    EXPECT_EQ(item->getChildrenCount(), 0);
    EXPECT_TRUE(item->getContentSize().equals(Size(60, 40)));
}

// An image the item cannot take as a child stays out of its slots: the image in place is kept.
TEST_F(MenuItemTest, ImagesTheItemCannotAdoptAreRefused) {
    Node* normal = image(Size(30, 20));
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr);
    Node* holder = Node::create();
    holder->addChild(item);
    Node* elsewhere = image(Size(10, 10));
    Node::create()->addChild(elsewhere);
    const struct {
        const char* what;
        Node* image;
    } cases[] = {{"the item itself", item}, {"the node holding it", holder}, {"another node's child", elsewhere}};
    for (const auto& row : cases) {
        item->setNormalImage(row.image);
        item->setSelectedImage(row.image);
        item->setDisabledImage(row.image);
        EXPECT_EQ(item->getNormalImage(), normal) << row.what;
        EXPECT_EQ(item->getSelectedImage(), nullptr) << row.what;
        EXPECT_EQ(item->getDisabledImage(), nullptr) << row.what;
        EXPECT_EQ(item->getChildrenCount(), 1) << row.what;
    }
}

// Sub-items are walked when the toggle is selected or cleaned up: one that reaches the toggle is refused.
TEST_F(MenuItemTest, SubItemsThatReachTheToggleAreRefused) {
    struct SubItemCase {
        const char* what;
        std::function<MenuItemToggle*()> make; // the toggle after the calls under test
        size_t subItems;
    };
    const SubItemCase cases[] = {
        {"the toggle itself",
         [] {
             MenuItemToggle* toggle = MenuItemToggle::create(MenuItem::create());
             toggle->addSubItem(toggle);
             return toggle;
         },
         1},
        {"the toggle showing it",
         [] {
             MenuItemToggle* inner = MenuItemToggle::create(MenuItem::create());
             MenuItemToggle* outer = MenuItemToggle::create(inner); // inner is shown as outer's child
             inner->addSubItem(outer);
             return inner;
         },
         1},
        {"two toggles as each other's sub-items",
         [] {
             MenuItemToggle* first = MenuItemToggle::create(MenuItem::create());
             MenuItemToggle* second = MenuItemToggle::create(MenuItem::create());
             first->addSubItem(second);
             second->addSubItem(first);
             return second;
         },
         1},
        {"a list with the toggle in it",
         [] {
             MenuItemToggle* toggle = MenuItemToggle::create();
             toggle->setSubItems(Vector<MenuItem*>{MenuItem::create(), toggle, MenuItem::create()});
             return toggle;
         },
         2},
        {"another item",
         [] {
             MenuItemToggle* toggle = MenuItemToggle::create(MenuItem::create());
             toggle->addSubItem(MenuItem::create());
             return toggle;
         },
         2},
    };
    for (const SubItemCase& row : cases) {
        MenuItemToggle* toggle = row.make();
        EXPECT_EQ(toggle->getSubItems().size(), row.subItems) << row.what;
        if (HasFailure()) continue;
        toggle->selected(); // walks the sub-items once
        toggle->unselected();
        toggle->setSubItems(Vector<MenuItem*>()); // lets go of them
    }
}

// A toggle from one sub-item given two more: activations cycle 1, 2, 0 and the callback sees the new index.
TEST_F(MenuItemTest, AToggleCyclesItsSubItemsAndForwardsStates) {
    std::vector<uint32_t> seen;
    MenuItem* first = MenuItem::create();
    first->setContentSize(Size(10, 20));
    MenuItemToggle* toggle = MenuItemToggle::create(first);
    toggle->setCallback([&](Ref* sender) { seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()); });
    MenuItem* second = MenuItem::create();
    second->setContentSize(Size(30, 40));
    MenuItem* third = MenuItem::create();
    toggle->addSubItem(second);
    toggle->addSubItem(third);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), first);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(10, 20)));
    EXPECT_EQ(first->getPosition(), Vec2(5, 10));

    toggle->activate();
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), toggle);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(30, 40)));
    toggle->activate();
    toggle->activate();
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(toggle->getChildrenCount(), 1);

    toggle->selected();
    EXPECT_TRUE(first->isSelected());
    toggle->unselected();
    EXPECT_FALSE(first->isSelected());

    toggle->setEnabled(false);
    toggle->activate();
    EXPECT_EQ(seen.size(), 3u);
    for (MenuItem* item : {first, second, third}) EXPECT_FALSE(item->isEnabled());
    toggle->setEnabled(true);
    for (MenuItem* item : {first, second, third}) EXPECT_TRUE(item->isEnabled());
}

TEST_F(MenuItemTest, AToggleIgnoresAnIndexPastItsItemsAndAnEmptyToggleStaysWithoutOne) {
    MenuItemToggle* toggle = MenuItemToggle::create(MenuItem::create());
    toggle->setSelectedIndex(5);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    int calls = 0;
    MenuItemToggle* empty = MenuItemToggle::createWithCallback([&](Ref*) { ++calls; }, Vector<MenuItem*>());
    EXPECT_EQ(empty->getSelectedIndex(), MenuItemToggle::kNoIndex);
    EXPECT_EQ(empty->getSelectedItem(), nullptr);
    empty->selected();
    empty->unselected();
    empty->activate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(empty->getSelectedIndex(), MenuItemToggle::kNoIndex);
    // A later item makes the no-index value wrap to 0 on activation.
    empty->addSubItem(MenuItem::create());
    empty->activate();
    EXPECT_EQ(empty->getSelectedIndex(), 0u);
}

// The label zoom runs on a running item: 0.05 s steps, the first tick of each zoom at time 0.
class MenuItemLabelTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Node* label = Node::create();
        label->setContentSize(Size(80, 30));
        item = MenuItemLabel::create(label, [this](Ref*) { scaleAtCallback = item->getScale(); });
        Scene* scene = Scene::create();
        scene->addChild(item);
        director->runWithScene(scene);
        director->mainLoop(0.05f);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) director->mainLoop(0.05f);
    }
    MenuItemLabel* item = nullptr;
    float scaleAtCallback = 0.0f;
};

TEST_F(MenuItemLabelTest, SelectingZoomsToOnePointTwoTimesTheBaseScaleInATenthOfASecondAndBack) {
    EXPECT_TRUE(item->getContentSize().equals(Size(80, 30)));
    EXPECT_EQ(item->getLabel()->getAnchorPoint(), Vec2(0, 0));
    item->setScale(2.0f);
    item->selected();
    step(2);
    EXPECT_NEAR(item->getScale(), 2.2f, 1e-4f);
    step(1);
    EXPECT_NEAR(item->getScale(), 2.4f, 1e-4f);
    EXPECT_EQ(item->getActionByTag(MenuItemLabel::kZoomActionTag), nullptr);

    item->unselected();
    step(2);
    EXPECT_NEAR(item->getScale(), 2.2f, 1e-4f);
    // Selecting again while the zoom-out runs keeps the base scale 2 and zooms from here to 2.4.
    item->selected();
    step(3);
    EXPECT_NEAR(item->getScale(), 2.4f, 1e-4f);

    item->unselected();
    step(2);
    item->activate(); // snaps back to the base scale before the callback
    EXPECT_FLOAT_EQ(scaleAtCallback, 2.0f);
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
}

TEST_F(MenuItemLabelTest, DisablingTintsGreyAndEnablingRestoresTheColour) {
    item->setColor(Rgb8Color(255, 0, 0));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Rgb8Color(126, 126, 126));
    item->setEnabled(false); // again: the backup keeps red
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Rgb8Color(255, 0, 0));
    item->setEnabled(false);
    item->selected(); // disabled: no zoom
    EXPECT_EQ(item->getActionByTag(MenuItemLabel::kZoomActionTag), nullptr);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getString(), ""); // no text label
}

class MenuItemImageTest : public spritetest::SpriteGLTest {};

TEST_F(MenuItemImageTest, FileNamesBecomeSpritesAndEmptyNamesNoImage) {
    const std::string file = spritetest::writeImage("menu_item_normal.png", spritetest::gradientImage(16));
    MenuItemImage* item = MenuItemImage::create(file, "");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(16, 16)));

    MenuItemImage* blank = MenuItemImage::create();
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getNormalImage(), nullptr);
    Sprite* sprite = Sprite::create(file);
    blank->setSelectedSpriteFrame(nullptr);
    EXPECT_EQ(blank->getSelectedImage(), nullptr);
    blank->setNormalImage(sprite);
    EXPECT_TRUE(blank->getContentSize().equals(Size(16, 16)));
}

// The font names are ones the fixed font table knows (an unknown name is looked up through fontconfig,
// whose process-wide cache the leak checker would report).
TEST_F(MenuItemImageTest, FontItemsTakeTheDefaultsInForceWhenMade) {
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    MenuItemFont::setFontName("Liberation Sans");
    MenuItemFont* before = MenuItemFont::create("Play");
    ASSERT_NE(before, nullptr);
    auto* label = dynamic_cast<Label*>(before->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Liberation Sans");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 32.0f);
    EXPECT_EQ(before->getString(), "Play");

    MenuItemFont::setFontSize(20);
    MenuItemFont* after = MenuItemFont::create("Quit");
    MenuItemFont::setFontSize(32);
    MenuItemFont::setFontName("Marker Felt");
    EXPECT_EQ(after->getFontSizeObj(), 20);
    EXPECT_EQ(before->getFontSizeObj(), 32);
    EXPECT_EQ(before->getFontNameObj(), "Liberation Sans");

    before->setString("Play again");
    EXPECT_EQ(before->getString(), "Play again");
    EXPECT_TRUE(before->getContentSize().equals(label->getContentSize()));
    before->setFontNameObj("DejaVu Sans");
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans");
    before->setFontSizeObj(40);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 40.0f);
}

} // namespace
