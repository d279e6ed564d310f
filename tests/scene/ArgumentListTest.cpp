// The list forms of the creators, create(a, b, c) with or without a trailing nullptr, against the brace and
// array forms they stand beside; and the argument types they refuse at compile time.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "kit/DirectorKit.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/extras/Menu.h"
#include "scene/extras/MenuItemFont.h"
#include "scene/extras/MenuItemToggle.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/LayerMultiplex.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;

namespace {

template <class, class... A> struct CanSequence : std::false_type {};
template <class... A>
struct CanSequence<std::void_t<decltype(Sequence::create(std::declval<A>()...))>, A...> : std::true_type {};
template <class, class... A> struct CanMenu : std::false_type {};
template <class... A>
struct CanMenu<std::void_t<decltype(Menu::create(std::declval<A>()...))>, A...> : std::true_type {};
template <class, class... A> struct CanMultiplex : std::false_type {};
template <class... A>
struct CanMultiplex<std::void_t<decltype(LayerMultiplex::create(std::declval<A>()...))>, A...> : std::true_type {};

// Subclass pointers and nullptr are list elements; numbers, other kinds of objects and C strings are not.
static_assert(CanSequence<void, MoveBy*, RotateBy*, std::nullptr_t>::value);
static_assert(!CanSequence<void, MoveBy*, int>::value);
static_assert(!CanSequence<void, MoveBy*, Node*>::value);
static_assert(!CanSequence<void, MoveBy*, const char*>::value);
static_assert(CanMenu<void, MenuItemFont*, MenuItemToggle*, std::nullptr_t>::value);
static_assert(!CanMenu<void, MenuItemFont*, Sprite*>::value);
static_assert(CanMultiplex<void, Layer*, LayerColor*>::value);
static_assert(!CanMultiplex<void, Layer*, Sprite*>::value);

class ArgumentListTest : public testkit::DirectorTest {};

TEST_F(ArgumentListTest, SequenceAndSpawnListsFoldLikeTheirBraceLists) {
    auto* a = DelayTime::create(1.0f);
    auto* b = DelayTime::create(2.0f);
    auto* c = DelayTime::create(4.0f);
    for (Sequence* seq : {Sequence::create(a, b, c), Sequence::create(a, b, c, nullptr), Sequence::create({a, b, c})}) {
        ASSERT_NE(seq, nullptr);
        // ((a, b), c)
        auto* pair = dynamic_cast<Sequence*>(seq->getFirstAction());
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->getFirstAction(), a);
        EXPECT_EQ(pair->getSecondAction(), b);
        EXPECT_EQ(seq->getSecondAction(), c);
        EXPECT_FLOAT_EQ(seq->getDuration(), 7.0f);
    }
    // The list ends at its first null; one action is paired with the empty action; none gives null.
    Sequence* cut = Sequence::create(a, b, nullptr, c);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getFirstAction(), a);
    EXPECT_EQ(cut->getSecondAction(), b);
    Sequence* single = Sequence::create(a, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getFirstAction(), a);
    EXPECT_NE(dynamic_cast<ExtraAction*>(single->getSecondAction()), nullptr);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);

    Spawn* spawn = Spawn::create(a, c, nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 4.0f);
    EXPECT_EQ(Spawn::create(a, b, c)->getDuration(), Spawn::create({a, b, c})->getDuration());
    EXPECT_EQ(Spawn::create(nullptr, a), nullptr);
}

TEST_F(ArgumentListTest, MenuToggleAndMultiplexListsKeepTheirOrder) {
    auto* one = MenuItemFont::create("one");
    auto* two = MenuItemFont::create("two");
    Menu* menu = Menu::create(one, two, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2);
    EXPECT_EQ(menu->getChildren().at(0), one);
    EXPECT_EQ(menu->getChildren().at(1), two);
    Menu* empty = Menu::create(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0);

    int activated = 0;
    MenuItemToggle* toggle = MenuItemToggle::createWithCallback([&](Ref*) { ++activated; }, MenuItemFont::create("on"),
                                                                MenuItemFont::create("off"), nullptr);
    ASSERT_NE(toggle, nullptr);
    ASSERT_EQ(toggle->getSubItems().size(), 2);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    toggle->activate();
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);

    Layer* first = Layer::create();
    Layer* second = LayerColor::create();
    LayerMultiplex* multiplex = LayerMultiplex::create(first, second);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getLayerCount(), 2);
    EXPECT_EQ(first->getParent(), multiplex);
    EXPECT_EQ(LayerMultiplex::create(Layer::create(), nullptr, Layer::create())->getLayerCount(), 1);
    EXPECT_EQ(LayerMultiplex::create(static_cast<Layer*>(nullptr)), nullptr);
}

} // namespace
