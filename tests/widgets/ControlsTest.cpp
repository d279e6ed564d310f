#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageView.h"
#include "widgets/LoadingBar.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/TextAtlas.h"
#include "widgets/TextBMFont.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using widgetkit::fixture;
using Calls = std::vector<std::string>;

namespace {

using ControlsTest = widgetkit::WidgetTest;

const char* sliderEventName(Slider::EventType type) {
    switch (type) {
    case Slider::EventType::PERCENT_CHANGED:
        return "PERCENT_CHANGED";
    case Slider::EventType::BALL_DOWN:
        return "BALL_DOWN";
    case Slider::EventType::BALL_UP:
        return "BALL_UP";
    case Slider::EventType::BALL_CANCEL:
        return "BALL_CANCEL";
    }
    return "?";
}

// A 200-point slider centred at (240, 160): its bar runs from x = 140 to 340.
Slider* placedSlider(Scene* scene, Calls* calls) {
    Slider* slider = Slider::create(fixture("bar_200x20.png"), fixture("ball_20x20.png"));
    slider->loadProgressBarTexture(fixture("progress_200x20.png"));
    slider->setPosition(Vec2(240, 160));
    scene->addChild(slider);
    slider->addEventListener([calls](Ref* sender, Slider::EventType type) {
        calls->push_back(std::string(sliderEventName(type)) + " " +
                         std::to_string(static_cast<Slider*>(sender)->getPercent()));
    });
    slider->addTouchEventListener([calls](Ref*, Widget::TouchEventType type) {
        static const char* const names[] = {"BEGAN", "MOVED", "ENDED", "CANCELED"};
        calls->push_back(std::string("touch.") + names[static_cast<int>(type)]);
    });
    slider->addZQSEventListener([calls](Ref*, int code) { calls->push_back("editor." + std::to_string(code)); });
    return slider;
}

TEST_F(ControlsTest, DraggingASliderReportsPercentsAlongTheBar) {
    Slider* slider = placedSlider(scene, &calls);
    frame(); // renderers fit their sizes when drawn
    EXPECT_TRUE(slider->getContentSize().equals(Size(200, 20)));
    press(Vec2(190, 160));
    move(Vec2(239, 165));
    release(Vec2(239, 165));
    EXPECT_EQ(calls, (Calls{"touch.BEGAN", "BALL_DOWN 25", "editor.0", "PERCENT_CHANGED 49", "editor.0", "touch.ENDED",
                            "PERCENT_CHANGED 49", "editor.0", "BALL_UP 49", "editor.0"}))
        << "a move reports no touch callback; every slider event gives the editor code 0";
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 98);
    // The progress image shows the first 49 percent of its texture.
    Sprite* progress = slider->getProgressBarRenderer()->getSprite();
    ASSERT_NE(progress, nullptr);
    EXPECT_NEAR(progress->getTextureRect().size.width, 98, 0.01);

    calls.clear();
    press(Vec2(331, 160));
    move(Vec2(900, 160));
    cancel(Vec2(900, 160));
    EXPECT_EQ(calls, (Calls{"touch.BEGAN", "BALL_DOWN 95", "editor.0", "PERCENT_CHANGED 100", "editor.0",
                            "touch.CANCELED", "BALL_CANCEL 100", "editor.0"}))
        << "dragging past the end stops at the maximum";

    calls.clear();
    tap(Vec2(240, 200));
    EXPECT_TRUE(calls.empty()) << "a touch off the bar and ball is not the slider's";
}

TEST_F(ControlsTest, SliderPercentLimits) {
    Slider* slider = placedSlider(scene, &calls);
    frame(); // renderers fit their sizes when drawn
    slider->setMaxPercent(200);
    slider->setPercent(80);
    EXPECT_EQ(slider->getPercent(), 80);
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 80) << "80 of 200 is 40 % of the bar";
    slider->setMaxPercent(50);
    EXPECT_EQ(slider->getPercent(), 80) << "lowering the maximum keeps the percent until it is set again";
    slider->setPercent(80);
    EXPECT_EQ(slider->getPercent(), 50);
    slider->setPercent(-3);
    EXPECT_EQ(slider->getPercent(), 0);

    // A maximum of 0 and a bar of length 0 put the ball at the start, with no division by zero.
    slider->setMaxPercent(0);
    slider->setPercent(10);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 0);
    press(Vec2(300, 160));
    release(Vec2(300, 160));
    EXPECT_EQ(slider->getPercent(), 0);

    Slider* empty = Slider::create();
    empty->setPosition(Vec2(100, 100));
    scene->addChild(empty);
    frame();
    empty->setPercent(30);
    EXPECT_EQ(empty->getPercent(), 30);
    EXPECT_FLOAT_EQ(empty->getSlidBallRenderer()->getPositionX(), 0);
}

TEST_F(ControlsTest, ANineSliceSliderStretchesItsBarsToTheCustomSize) {
    Slider* slider = placedSlider(scene, &calls);
    frame(); // renderers fit their sizes when drawn
    slider->setScale9Enabled(true);
    slider->setContentSize(Size(300, 20));
    frame();
    EXPECT_TRUE(slider->getBarRenderer()->getPreferredSize().equals(Size(300, 20)));
    slider->setPercent(50);
    EXPECT_TRUE(slider->getProgressBarRenderer()->getPreferredSize().equals(Size(150, 20)));
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 150);
    frame();
}

TEST_F(ControlsTest, ALoadingBarClampsAndCutsItsImage) {
    LoadingBar* bar = LoadingBar::create(fixture("progress_200x20.png"));
    ASSERT_NE(bar, nullptr);
    scene->addChild(bar);
    frame();
    EXPECT_TRUE(bar->getContentSize().equals(Size(200, 20)));
    struct Case {
        float set, expected;
    } cases[] = {{50, 50}, {150, 100}, {-5, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        bar->setPercent(c.set);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.expected);
        EXPECT_NEAR(
            bar->getVirtualRenderer()
                ? static_cast<Scale9Sprite*>(bar->getVirtualRenderer())->getSprite()->getTextureRect().size.width
                : -1,
            c.expected * 2, 0.01);
    }
    auto* renderer = static_cast<Scale9Sprite*>(bar->getVirtualRenderer());
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(renderer->getSprite()->isFlippedX());
    EXPECT_FLOAT_EQ(renderer->getAnchorPoint().x, 1);
    EXPECT_FLOAT_EQ(renderer->getPositionX(), 200);
    bar->setDirection(LoadingBar::Direction::LEFT);
    EXPECT_FALSE(renderer->getSprite()->isFlippedX());

    bar->setScale9Enabled(true);
    bar->setContentSize(Size(400, 20));
    frame();
    EXPECT_TRUE(renderer->getPreferredSize().equals(Size(100, 20))) << "25 % of a 400-point bar";
    frame();
}

TEST_F(ControlsTest, AnImageViewFollowsItsTextureUnlessToldOtherwise) {
    ImageView* image = ImageView::create(fixture("image_64x32.png"));
    ASSERT_NE(image, nullptr);
    scene->addChild(image);
    EXPECT_TRUE(image->getContentSize().equals(Size(64, 32)));
    EXPECT_EQ(image->getRenderFile().file, fixture("image_64x32.png"));

    image->loadTexture("");
    EXPECT_TRUE(image->getContentSize().equals(Size(64, 32))) << "an empty name keeps the image";
    image->setTextureRect(Rect(0, 0, 16, 16));
    EXPECT_TRUE(image->getContentSize().equals(Size(64, 32))) << "a texture rectangle does not resize";

    image->ignoreContentAdaptWithSize(false);
    image->setContentSize(Size(128, 16));
    frame();
    auto* renderer = static_cast<Scale9Sprite*>(image->getVirtualRenderer());
    EXPECT_TRUE(renderer->getPreferredSize().equals(Size(128, 16))) << "the plain image stretches to the size";
    EXPECT_FLOAT_EQ(renderer->getPositionX(), 64);

    image->setScale9Enabled(true);
    frame();
    EXPECT_EQ(renderer->getRenderingType(), Scale9Sprite::RenderingType::SLICED);
    EXPECT_TRUE(renderer->getPreferredSize().equals(Size(128, 16)));

    auto* copy = dynamic_cast<ImageView*>(image->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getContentSize().equals(Size(128, 16)));
    EXPECT_EQ(copy->getRenderFile().file, "") << "a clone shares the image but not its file name";
    frame();
}

TEST_F(ControlsTest, TextDefaultsFontsAndEffects) {
    Text* text = Text::create();
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getFontSize(), 10);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getString(), "");

    text->setString("Hello");
    EXPECT_EQ(text->getStringLength(), 5);
    EXPECT_GT(text->getContentSize().width, 0);
    const float systemWidth = text->getContentSize().width;

    text->enableGlow(Rgba8Color(255, 0, 0, 255));
    EXPECT_NE(text->getLabelEffectType(), LabelEffectType::GLOW) << "glow needs a TrueType font";

    text->setFontName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    text->setFontSize(20);
    EXPECT_GT(text->getContentSize().width, systemWidth) << "twice the size is wider";
    text->enableGlow(Rgba8Color(255, 0, 0, 255));
    EXPECT_EQ(text->getLabelEffectType(), LabelEffectType::GLOW);
    text->setFontName("Courier");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);

    // Told its size, the text scales its label to fit it.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(200, 50));
    scene->addChild(text);
    frame();
    Label* label = text->getLabelRenderer();
    const Size labelSize = label->getContentSize();
    ASSERT_GT(labelSize.width, 0);
    EXPECT_NEAR(label->getScaleX() * labelSize.width, 200, 0.01);
    EXPECT_NEAR(label->getScaleY() * labelSize.height, 50, 0.01);
    EXPECT_FLOAT_EQ(label->getPositionX(), 100);
}

TEST_F(ControlsTest, AtlasAndBitmapFontTexts) {
    TextAtlas* atlas = TextAtlas::create("123", fixture("digits.png"), 10, 16, "0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->getContentSize().equals(Size(30, 16)));
    EXPECT_EQ(atlas->getString(), "123");
    atlas->setString("98765");
    EXPECT_TRUE(atlas->getContentSize().equals(Size(50, 16)));
    auto* atlasCopy = dynamic_cast<TextAtlas*>(atlas->clone());
    ASSERT_NE(atlasCopy, nullptr);
    EXPECT_EQ(atlasCopy->getString(), "98765");
    EXPECT_EQ(atlasCopy->getRenderFile().file, fixture("digits.png"));
    TextAtlas* noStart = TextAtlas::create("1", fixture("digits.png"), 10, 16, "");
    ASSERT_NE(noStart, nullptr) << "an empty first character is accepted";

    TextBMFont* bm = TextBMFont::create("ABCD", fixture("fixed_font.fnt"));
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getString(), "ABCD");
    EXPECT_EQ(bm->getStringLength(), 4);
    EXPECT_NEAR(bm->getContentSize().width, 40, 2.5);
    bm->resetRender();
    EXPECT_EQ(bm->getString(), "ABCD") << "a fresh renderer gets the text again";
    EXPECT_NEAR(bm->getContentSize().width, 40, 2.5);
    TextBMFont* missing = TextBMFont::create("A", fixture("no_such_font.fnt"));
    ASSERT_NE(missing, nullptr);
    scene->addChild(atlas);
    scene->addChild(bm);
    scene->addChild(missing);
    frame();
}

TEST_F(ControlsTest, CallbacksMayRemoveTheirOwnControl) {
    // Each callback takes its control off the scene, dropping its last reference while the handler still runs.
    struct Case {
        const char* name;
        std::function<void(ControlsTest*)> gesture;
        bool button; // a button, else a slider
        Slider::EventType removeOn;
        int expectedCalls;
    } cases[] = {
        {"button click", [](ControlsTest* t) { t->tap(Vec2(240, 160)); }, true, Slider::EventType::PERCENT_CHANGED, 1},
        {"slider down",
         [](ControlsTest* t) {
             t->press(Vec2(200, 160));
             t->release(Vec2(200, 160));
         },
         false, Slider::EventType::BALL_DOWN, 1},
        {"slider move",
         [](ControlsTest* t) {
             t->press(Vec2(200, 160));
             t->move(Vec2(220, 160));
             t->release(Vec2(220, 160));
         },
         false, Slider::EventType::PERCENT_CHANGED, 1},
        {"slider up", [](ControlsTest* t) { t->tap(Vec2(200, 160)); }, false, Slider::EventType::BALL_UP, 1},
        {"slider cancel",
         [](ControlsTest* t) {
             t->press(Vec2(200, 160));
             t->cancel(Vec2(200, 160));
         },
         false, Slider::EventType::BALL_CANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int removals = 0;
        const ssize_t before = scene->getChildrenCount();
        if (c.button) {
            Button* b = Button::create(fixture("button_normal.png"));
            b->setPosition(Vec2(240, 160));
            scene->addChild(b);
            b->addClickEventListener([&removals](Ref* sender) {
                ++removals;
                static_cast<Node*>(sender)->removeFromParent();
            });
        } else {
            Slider* slider = placedSlider(scene, &calls);
            slider->addEventListener([&removals, &c](Ref* sender, Slider::EventType type) {
                if (type != c.removeOn || static_cast<Node*>(sender)->getParent() == nullptr) return;
                ++removals;
                static_cast<Node*>(sender)->removeFromParent();
            });
        }
        frame(); // the autorelease pool lets go: the scene holds the only reference
        c.gesture(this);
        frame();
        EXPECT_EQ(removals, c.expectedCalls);
        EXPECT_EQ(scene->getChildrenCount(), before);
    }
}

TEST_F(ControlsTest, MissingEmptyAndCorruptFilesLeaveEmptyRenderers) {
    // A PNG signature and a header chunk that claims an impossible size, then nothing.
    static const char kCorruptPng[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xff\xff\xff";
    const std::string dir = testkit::testOutputDir() + "/";
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    const std::string files[] = {
        fixture("no_such_file.png"),
        write("empty.png", ""),
        write("corrupt.png", std::string(kCorruptPng, sizeof kCorruptPng - 1)),
        write("corrupt.fnt", "info face=\"x\" size=-3\ncommon lineHeight=99999999999 scaleW=0\npage id=0 file=\"\"\n"
                             "char id=65 x=-5 y=9999 width=99999 height=-1 xadvance=10 page=7\n"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ImageView* image = ImageView::create(file);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->getContentSize().equals(Size::ZERO));
        Button* button = Button::create(file, file, file);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getContentSize().equals(Size::ZERO));
        CheckBox* box = CheckBox::create(file, file, file, file, file);
        ASSERT_NE(box, nullptr);
        Slider* slider = Slider::create(file, file);
        ASSERT_NE(slider, nullptr);
        slider->loadProgressBarTexture(file);
        LoadingBar* bar = LoadingBar::create(file, 40);
        ASSERT_NE(bar, nullptr);
        TextAtlas* atlas = TextAtlas::create("12", file, 10, 16, "0");
        ASSERT_NE(atlas, nullptr);
        TextBMFont* bm = TextBMFont::create("AB", file);
        ASSERT_NE(bm, nullptr);
        for (Node* n : std::initializer_list<Node*>{image, button, box, slider, bar, atlas, bm}) {
            n->setPosition(Vec2(240, 160));
            scene->addChild(n);
        }
        bar->setPercent(70);
        slider->setPercent(30);
        tap(Vec2(240, 160));
        frame();
        scene->removeAllChildren();
        frame();
    }
}

TEST_F(ControlsTest, AFrameNameMissingFromTheCacheKeepsTheImage) {
    CheckBox* box = CheckBox::create(fixture("check_back.png"), fixture("check_cross.png"));
    Texture2D* before = box->getRendererBackground()->getTexture();
    ASSERT_NE(before, nullptr);
    box->loadTextureBackGround("frame_nobody_has.png", Widget::TextureResType::PLIST);
    EXPECT_EQ(box->getRendererBackground()->getTexture(), before);
    EXPECT_TRUE(box->getContentSize().equals(Size(40, 40)));
}

} // namespace
