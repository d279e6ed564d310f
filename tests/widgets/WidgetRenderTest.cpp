#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/widgets/WidgetKit.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/Layout.h"
#include "widgets/LoadingBar.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/Slider.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using widgetkit::fixture;
using Rgb = std::array<int, 3>;

namespace {

class WidgetRenderTest : public widgetkit::WidgetTest {
protected:
    // The colour at a GL point of the last frame (origin bottom left).
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4;
        return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    }
    void draw() {
        frame();
        image = readFrame();
        ASSERT_EQ(image.width, 480);
    }
    ::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 2) const {
        for (int c = 0; c < 3; ++c)
            if (std::abs(actual[c] - expected[c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "(" << actual[0] << "," << actual[1] << "," << actual[2] << ") is not (" << expected[0] << ","
                       << expected[1] << "," << expected[2] << ")";
        return ::testing::AssertionSuccess();
    }

    testkit::RgbaImage image;
};

// The sprite is drawn inside the nine-slice node: one that the node lies under would draw without end.
TEST_F(WidgetRenderTest, ASpriteThatHoldsTheNineSliceIsRefusedAsItsSprite) {
    const struct {
        const char* what;
        bool holdsIt;
    } cases[] = {{"the sprite holding it", true}, {"a sprite elsewhere", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Scale9Sprite* nine = Scale9Sprite::create();
        Sprite* sprite = Sprite::create(fixture("nine_cells.png"));
        ASSERT_NE(sprite, nullptr);
        if (row.holdsIt) sprite->addChild(nine);
        EXPECT_EQ(nine->updateWithSprite(sprite, Rect::ZERO, false, Rect(30, 20, 30, 20)), !row.holdsIt);
        EXPECT_EQ(nine->getSprite(), row.holdsIt ? nullptr : sprite);
        scene->addChild(row.holdsIt ? static_cast<Node*>(sprite) : nine);
        if (!HasFailure()) draw();
        scene->removeAllChildren();
    }
}

TEST_F(WidgetRenderTest, NineSlicingKeepsTheCornersAndStretchesTheRest) {
    // Nine 30 x 20 cells stretched to 200 x 100 with the lower left corner at (100, 50).
    Scale9Sprite* nine = Scale9Sprite::create(Rect(30, 20, 30, 20), fixture("nine_cells.png"));
    ASSERT_NE(nine, nullptr);
    nine->setAnchorPoint(Vec2());
    nine->setPosition(Vec2(100, 50));
    nine->setPreferredSize(Size(200, 100));
    scene->addChild(nine);
    draw();
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, magenta{255, 0, 255},
        cyan{0, 255, 255}, orange{255, 128, 0}, violet{128, 0, 255}, white{255, 255, 255}, black{0, 0, 0};
    struct Probe {
        int x, y;
        Rgb colour;
    } probes[] = {
        // Two pixels in from each cell edge, where filtering does not mix neighbours: corners keep their 30 x 20,
        // the edges between them take 140 and 60.
        {102, 147, red},    {127, 132, red},    {132, 147, green}, {267, 132, green},   {272, 147, blue},
        {297, 132, blue},   {102, 127, yellow}, {127, 72, yellow}, {132, 127, magenta}, {200, 100, magenta},
        {267, 72, magenta}, {272, 100, cyan},   {297, 72, cyan},   {102, 67, orange},   {127, 52, orange},
        {132, 67, violet},  {267, 52, violet},  {272, 52, white},  {297, 67, white},    {97, 100, black},
        {302, 100, black},  {200, 152, black},  {200, 47, black}};
    for (const Probe& p : probes) EXPECT_TRUE(near(at(p.x, p.y), p.colour)) << "at " << p.x << "," << p.y;

    // Grey is the luminance of the colour.
    ImageView* probe = ImageView::create(fixture("grey_probe.png"));
    probe->setPosition(Vec2(400, 250));
    scene->addChild(probe);
    Button* disabled = Button::create(fixture("grey_probe.png"));
    disabled->setPosition(Vec2(400, 200));
    disabled->setEnabled(false);
    scene->addChild(disabled);
    draw();
    EXPECT_TRUE(near(at(400, 250), Rgb{200, 100, 50}));
    const int grey = static_cast<int>(std::lround(0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50));
    EXPECT_TRUE(near(at(400, 200), Rgb{grey, grey, grey}));
}

TEST_F(WidgetRenderTest, StencilAndScissorClippingCutTheSameRectangle) {
    // A 100 x 60 layout at (50, 50) holding a 64 x 32 image that sticks out over its right and top edges.
    Layout* clip = Layout::create();
    clip->setContentSize(Size(100, 60));
    clip->setPosition(Vec2(50, 50));
    ImageView* inside = ImageView::create(fixture("image_64x32.png"));
    inside->setScale(2);
    inside->setPosition(Vec2(90, 50));
    clip->addChild(inside);
    scene->addChild(clip);
    clip->setClippingEnabled(true);

    const Rgb blue{40, 160, 220}, black{0, 0, 0};
    testkit::RgbaImage stencil, scissor;
    for (Layout::ClippingType type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        clip->setClippingType(type);
        draw();
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_TRUE(near(at(149, 109), blue)) << "the top right corner of the layout";
        EXPECT_TRUE(near(at(150, 100), black)) << "right of the layout";
        EXPECT_TRUE(near(at(140, 110), black)) << "above the layout";
        EXPECT_TRUE(near(at(60, 60), black)) << "inside the layout, left of the image";
        (type == Layout::ClippingType::STENCIL ? stencil : scissor) = image;
    }
    EXPECT_TRUE(testkit::imagesMatch(stencil, scissor, 0, "clipping_stencil_vs_scissor"));

    clip->setClippingEnabled(false);
    draw();
    EXPECT_TRUE(near(at(170, 100), blue)) << "without clipping the image shows in full";
}

TEST_F(WidgetRenderTest, BackgroundColourUnderImageUnderChildren) {
    Layout* panel = Layout::create();
    panel->setContentSize(Size(200, 100));
    panel->setPosition(Vec2(100, 100));
    panel->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    panel->setBackGroundColor(Rgb8Color(0, 0, 120));
    panel->setBackGroundImage(fixture("image_64x32.png"));
    ImageView* child = ImageView::create(fixture("check_cross.png"));
    child->setPosition(Vec2(100, 50));
    panel->addChild(child);
    scene->addChild(panel);
    draw();
    EXPECT_TRUE(near(at(105, 105), Rgb{0, 0, 120})) << "colour where only the colour is";
    EXPECT_TRUE(near(at(170, 140), Rgb{40, 160, 220})) << "the centred background image over the colour";
    EXPECT_TRUE(near(at(200, 150), Rgb{240, 240, 40})) << "the child over the image";

    panel->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    panel->setBackGroundColor(Rgb8Color(255, 0, 0), Rgb8Color(0, 0, 255));
    draw();
    const Rgb top = at(105, 198), bottom = at(105, 101);
    EXPECT_GT(top[0], 240) << "the gradient starts at the top";
    EXPECT_GT(bottom[2], 240) << "and ends at the bottom";
}

TEST_F(WidgetRenderTest, ControlsDrawTheirStates) {
    Button* button = Button::create(fixture("button_normal.png"), fixture("button_pressed.png"));
    button->setPosition(Vec2(60, 260));
    button->setTitleText("AB");
    button->setTitleFontName(fixture("fixed_font.fnt"));
    CheckBox* box = CheckBox::create(fixture("check_back.png"), fixture("check_cross.png"));
    box->setPosition(Vec2(160, 260));
    box->setSelected(true);
    CheckBox* empty = CheckBox::create(fixture("check_back.png"), fixture("check_cross.png"));
    empty->setPosition(Vec2(220, 260));
    Slider* slider = Slider::create(fixture("bar_200x20.png"), fixture("ball_20x20.png"));
    slider->loadProgressBarTexture(fixture("progress_200x20.png"));
    slider->setPosition(Vec2(240, 160));
    slider->setPercent(25);
    LoadingBar* bar = LoadingBar::create(fixture("progress_200x20.png"), 50);
    bar->setPosition(Vec2(240, 60));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    for (Node* n : std::initializer_list<Node*>{button, box, empty, slider, bar}) scene->addChild(n);
    draw();

    EXPECT_TRUE(near(at(35, 250), Rgb{200, 40, 40})) << "the normal button";
    EXPECT_TRUE(near(at(145, 245), Rgb{240, 240, 40})) << "the cross over the selected box";
    EXPECT_TRUE(near(at(205, 245), Rgb{30, 30, 200})) << "an unselected box shows its background";
    // The slider: progress up to the ball at 25 % (x = 190), the bar after it, the ball over both.
    EXPECT_TRUE(near(at(150, 160), Rgb{60, 220, 60}));
    EXPECT_TRUE(near(at(300, 160), Rgb{220, 60, 60}));
    EXPECT_TRUE(near(at(190, 160), Rgb{250, 250, 250}));
    // The bar fills from its right end: 100 of 200 points.
    EXPECT_TRUE(near(at(335, 60), Rgb{60, 220, 60}));
    EXPECT_TRUE(near(at(145, 60), Rgb{0, 0, 0}));
    EXPECT_TRUE(testkit::matchesGoldenImage("widgets_controls_480x320", image, 2, 0.002));

    press(Vec2(60, 260));
    draw();
    EXPECT_TRUE(near(at(35, 250), Rgb{40, 200, 40})) << "the pressed image";
    release(Vec2(60, 260));
}

TEST_F(WidgetRenderTest, ANestedScissorIsCutToTheOuterOne) {
    // Outer clip (50..150)^2, inner clip (100..200)^2 inside it, and an image over both.
    Layout* outer = Layout::create();
    outer->setContentSize(Size(100, 100));
    outer->setPosition(Vec2(50, 50));
    outer->setClippingEnabled(true);
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(100, 100));
    inner->setPosition(Vec2(50, 50));
    inner->setClippingEnabled(true);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    ImageView* picture = ImageView::create(fixture("image_64x32.png"));
    picture->setScale(5);
    picture->setPosition(Vec2(0, 0));
    inner->addChild(picture);
    outer->addChild(inner);
    scene->addChild(outer);
    draw();
    const Rgb blue{40, 160, 220}, black{0, 0, 0};
    EXPECT_TRUE(near(at(101, 101), blue));
    EXPECT_TRUE(near(at(148, 148), blue));
    EXPECT_TRUE(near(at(151, 120), black)) << "inside the inner clip, outside the outer";
    EXPECT_TRUE(near(at(120, 151), black));
    EXPECT_TRUE(near(at(98, 120), black)) << "inside the outer clip, outside the inner";
}

} // namespace
