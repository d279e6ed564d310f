// Setters that make a node part of another's tree (a scroll view's container, a menu item's label, a button's
// title and background, a parallax node's children, a multiplex's layers, a tab's header and page, a rich
// text's custom node, an edit box's background, a table's cells): given the holder itself or a node above it,
// each took it, and emptying, entering or freeing the tree recursed without end or kept the holder alive
// through itself; given another parent's node, some kept it without holding it.
#include <gtest/gtest.h>

#include <functional>

#include "extensions/controls/ControlButton.h"
#include "extensions/scroll-views/ScrollView.h"
#include "extensions/scroll-views/TableView.h"
#include "kit/SceneRenderKit.h"
#include "scene/extras/MenuItemLabel.h"
#include "scene/extras/ParallaxNode.h"
#include "scene/graph/Layer.h"
#include "scene/graph/LayerMultiplex.h"
#include "scene/graph/Scene.h"
#include "widgets/EditBox.h"
#include "widgets/Layout.h"
#include "widgets/RichText.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/TabControl.h"

namespace adopting_test {

using namespace talvik2d;
using extension::ControlButton;
using extension::TableView;
using extension::TableViewCell;
using ButtonState = extension::Control::State;

// Hands out one cell for every row: the node the test chose.
class OneCellSource : public extension::TableViewDataSource {
public:
    explicit OneCellSource(TableViewCell* cell) : cell(cell) {}
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(20, 20); }
    TableViewCell* tableCellAtIndex(TableView*, int64_t) override { return cell; }
    int64_t numberOfCellsInTableView(TableView*) override { return 1; }
    TableViewCell* cell;
};

struct AdoptCase {
    const char* what;
    // Builds its nodes under root and calls the setter; answers whether the node was taken.
    std::function<bool(Node* root)> link;
    bool taken;
};

extension::ScrollView* scrollViewIn(Node* root) {
    auto* view = extension::ScrollView::create(Size(10, 10));
    root->addChild(view);
    return view;
}

ControlButton* buttonIn(Node* root) {
    Node* title = Node::create();
    title->setContentSize(Size(20, 10));
    auto* button = ControlButton::create(title, ui::Scale9Sprite::create(), true);
    root->addChild(button);
    return button;
}

bool hasTitleFor(ControlButton* button, Node* label, ButtonState state) {
    return button->getTitleLabelForState(state) == label;
}

class AdoptingSettersTest : public testkit::SceneRenderTest {};

TEST_F(AdoptingSettersTest, ANodeItselfOrOneAboveIsRefusedAndOthersTaken) {
    if (IsSkipped() || HasFatalFailure()) return;
    OneCellSource* source = nullptr;
    const AdoptCase cases[] = {
        {"a scroll view as its own container",
         [](Node* root) {
             auto* view = scrollViewIn(root);
             view->setContainer(view);
             return view->getContainer() == view;
         },
         false},
        {"two scroll views as each other's container",
         [](Node* root) {
             auto* first = scrollViewIn(root);
             auto* second = extension::ScrollView::create(Size(10, 10));
             first->setContainer(second);
             second->setContainer(first);
             return second->getContainer() == first;
         },
         false},
        {"a scroll view given the node above it as container",
         [](Node* root) {
             Node* parent = Node::create();
             root->addChild(parent);
             auto* view = scrollViewIn(parent);
             view->setContainer(parent);
             return view->getContainer() == parent;
         },
         false},
        {"a scroll view given another tree's child as container",
         [](Node* root) {
             auto* view = scrollViewIn(root);
             Node* elsewhere = Node::create();
             root->addChild(elsewhere);
             view->setContainer(elsewhere);
             return view->getContainer() == elsewhere;
         },
         false},
        {"a scroll view given a fresh container",
         [](Node* root) {
             auto* view = scrollViewIn(root);
             Node* container = Node::create();
             view->setContainer(container);
             return view->getContainer() == container && container->getParent() == view;
         },
         true},
        {"a scroll view given a child of its container as container",
         [](Node* root) {
             auto* view = scrollViewIn(root);
             Node* inner = Node::create();
             view->addChild(inner); // into the container
             view->setContainer(inner);
             return view->getContainer() == inner && inner->getParent() == view;
         },
         true},
        {"a menu item as its own label",
         [](Node* root) {
             auto* item = MenuItemLabel::create(Node::create());
             root->addChild(item);
             item->setLabel(item);
             return item->getLabel() == item;
         },
         false},
        {"a menu item given the node above it as label",
         [](Node* root) {
             Node* parent = Node::create();
             root->addChild(parent);
             auto* item = MenuItemLabel::create(Node::create());
             parent->addChild(item);
             item->setLabel(parent);
             return item->getLabel() == parent;
         },
         false},
        {"a menu item given a fresh label",
         [](Node* root) {
             auto* item = MenuItemLabel::create(Node::create());
             root->addChild(item);
             Node* label = Node::create();
             item->setLabel(label);
             return item->getLabel() == label && label->getParent() == item;
         },
         true},
        {"a button as its own title",
         [](Node* root) {
             ControlButton* button = buttonIn(root);
             button->setTitleLabelForState(button, ButtonState::HIGHLIGHTED);
             return hasTitleFor(button, button, ButtonState::HIGHLIGHTED);
         },
         false},
        {"a button given the node above it as title",
         [](Node* root) {
             Node* parent = Node::create();
             root->addChild(parent);
             ControlButton* button = buttonIn(parent);
             button->setTitleLabelForState(parent, ButtonState::NORMAL);
             return hasTitleFor(button, parent, ButtonState::NORMAL);
         },
         false},
        {"a button given a background above it",
         [](Node* root) {
             ui::Scale9Sprite* above = ui::Scale9Sprite::create();
             root->addChild(above);
             ControlButton* button = buttonIn(above);
             button->setBackgroundSpriteForState(above, ButtonState::DISABLED);
             return button->getBackgroundSpriteForState(ButtonState::DISABLED) == above;
         },
         false},
        {"a button given a fresh title",
         [](Node* root) {
             ControlButton* button = buttonIn(root);
             Node* title = Node::create();
             button->setTitleLabelForState(title, ButtonState::DISABLED);
             return hasTitleFor(button, title, ButtonState::DISABLED) && title->getParent() == button;
         },
         true},
        {"a parallax node as its own child",
         [](Node* root) {
             auto* parallax = ParallaxNode::create();
             root->addChild(parallax);
             parallax->addChild(parallax, 0, Vec2(0.5f, 0.5f), Vec2(0, 0));
             return !parallax->getParallaxArray().empty();
         },
         false},
        {"a parallax node given another parent's child",
         [](Node* root) {
             auto* parallax = ParallaxNode::create();
             root->addChild(parallax);
             Node* elsewhere = Node::create();
             root->addChild(elsewhere);
             parallax->addChild(elsewhere, 0, Vec2(0.5f, 0.5f), Vec2(0, 0));
             // Listed unretained: freed by its parent, it was still moved at every visit.
             const bool taken = !parallax->getParallaxArray().empty();
             elsewhere->removeFromParent();
             return taken;
         },
         false},
        {"a parallax node given a fresh child",
         [](Node* root) {
             auto* parallax = ParallaxNode::create();
             root->addChild(parallax);
             Node* child = Node::create();
             parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(0, 0));
             return parallax->getParallaxArray().size() == 1 && child->getParent() == parallax;
         },
         true},
        {"a multiplex as its own layer",
         [](Node* root) {
             auto* multiplex = LayerMultiplex::create(Layer::create(), nullptr);
             root->addChild(multiplex);
             multiplex->addLayer(multiplex);
             const bool taken = multiplex->getLayerCount() == 2;
             if (taken) multiplex->switchTo(1);
             return taken;
         },
         false},
        {"a multiplex given another layer",
         [](Node* root) {
             auto* multiplex = LayerMultiplex::create(Layer::create(), nullptr);
             root->addChild(multiplex);
             Layer* second = Layer::create();
             multiplex->addLayer(second);
             multiplex->switchTo(1);
             return multiplex->getLayerCount() == 2 && second->getParent() == multiplex;
         },
         true},
        {"a tab control given the layout above it as a page",
         [](Node* root) {
             ui::Layout* above = ui::Layout::create();
             auto* tabs = ui::TabControl::create();
             above->addChild(tabs);
             tabs->insertTab(0, ui::TabHeader::create(), above);
             const bool taken = tabs->getTabCount() == 1;
             root->addChild(above);
             return taken;
         },
         false},
        {"a tab control given a fresh page",
         [](Node* root) {
             auto* tabs = ui::TabControl::create();
             root->addChild(tabs);
             ui::Layout* page = ui::Layout::create();
             tabs->insertTab(0, ui::TabHeader::create(), page);
             return tabs->getTabCount() == 1 && tabs->getTabContainer(0) == page;
         },
         true},
        {"a rich text as its own custom node",
         [](Node* root) {
             auto* text = ui::RichText::create();
             root->addChild(text);
             text->pushBackElement(ui::RichElementCustomNode::create(1, Rgb8Color{255, 255, 255}, 255, text));
             text->insertElement(ui::RichElementCustomNode::create(2, Rgb8Color{255, 255, 255}, 255, root), 0);
             const bool taken = !text->getElements().empty();
             text->formatText();
             return taken;
         },
         false},
        {"a rich text given a fresh custom node",
         [](Node* root) {
             auto* text = ui::RichText::create();
             root->addChild(text);
             Node* custom = Node::create();
             custom->setContentSize(Size(4, 4));
             text->pushBackElement(ui::RichElementCustomNode::create(1, Rgb8Color{255, 255, 255}, 255, custom));
             text->formatText();
             return text->getElements().size() == 1 && custom->getParent() == text;
         },
         true},
        {"an edit box given a background shown elsewhere",
         [](Node* root) {
             ui::Scale9Sprite* elsewhere = ui::Scale9Sprite::create();
             root->addChild(elsewhere);
             auto* box = ui::EditBox::create(Size(40, 10), elsewhere);
             root->addChild(box);
             // Kept without being its child, it was used after its owner freed it.
             const bool taken = box->getBackgroundSprite() == elsewhere;
             elsewhere->removeFromParent();
             return taken;
         },
         false},
        {"a table given a cell above it by its data source",
         [&source](Node* root) {
             auto* above = TableViewCell::create();
             root->addChild(above);
             source = new OneCellSource(nullptr);
             auto* table = TableView::create(source, Size(20, 20));
             above->addChild(table);
             source->cell = above;
             table->reloadData();
             return !table->usedCells().empty();
         },
         false},
        {"a table given a cell shown elsewhere by its data source",
         [&source](Node* root) {
             auto* elsewhere = TableViewCell::create();
             root->addChild(elsewhere);
             source = new OneCellSource(elsewhere);
             auto* table = TableView::create(source, Size(20, 20));
             root->addChild(table);
             return !table->usedCells().empty();
         },
         false},
        {"a table given a fresh cell by its data source",
         [&source](Node* root) {
             auto* fresh = TableViewCell::create();
             source = new OneCellSource(fresh);
             auto* table = TableView::create(source, Size(20, 20));
             root->addChild(table);
             return table->usedCells().size() == 1 && fresh->getParent() == table->getContainer();
         },
         true},
    };
    for (const AdoptCase& row : cases) {
        SCOPED_TRACE(row.what);
        Scene* scene = Scene::create();
        drawFrame(scene);
        Node* root = Node::create();
        scene->addChild(root);
        const bool taken = row.link(root);
        EXPECT_EQ(taken, row.taken);
        if (!HasFailure()) {
            // Drawing, emptying and leaving walk every link once.
            drawFrame(scene);
            root->removeAllChildren();
            drawFrame(scene);
            scene->removeAllChildren();
            drawFrame(scene);
        }
        delete source;
        source = nullptr;
    }
}

} // namespace adopting_test
