#include <gtest/gtest.h>

#include "scene/text/Label.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/Button.h"
#include "widgets/Scale9Sprite.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using widgetkit::fixture;

namespace {

class ButtonTest : public widgetkit::WidgetTest {
protected:
    Button* placed(Button* b) {
        b->setPosition(Vec2(240, 160));
        scene->addChild(b);
        frame();
        return b;
    }
};

TEST_F(ButtonTest, ANewButtonIsEmptyTouchableAndShowsItsNormalRenderer) {
    Button* b = Button::create();
    EXPECT_TRUE(b->getContentSize().equals(Size::ZERO));
    EXPECT_TRUE(b->isTouchEnabled());
    EXPECT_TRUE(b->getRendererNormal()->isVisible());
    EXPECT_FALSE(b->getRendererClicked()->isVisible());
    EXPECT_FALSE(b->getRendererDisabled()->isVisible());
    EXPECT_EQ(b->getTitleText(), "");
    EXPECT_EQ(b->getTitleRenderer(), nullptr) << "asking for the title creates no label";
    EXPECT_EQ(b->getTitleColor(), Rgb8Color::WHITE);
    EXPECT_EQ(b->getDescription(), "Button");
}

TEST_F(ButtonTest, PressLooksWithAndWithoutAPressedImage) {
    Button* plain = placed(Button::create(fixture("button_normal.png")));
    EXPECT_TRUE(plain->getContentSize().equals(Size(60, 30)));
    press(Vec2(240, 160));
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScaleX(), 1.1f) << "zooms even without the pressed action";
    EXPECT_TRUE(plain->getRendererClicked()->isVisible());
    release(Vec2(240, 160));
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScaleX(), 1.0f);
    plain->removeFromParent();

    Button* full = placed(Button::create(fixture("button_normal.png"), fixture("button_pressed.png")));
    full->setPressedActionEnabled(true);
    press(Vec2(240, 160));
    EXPECT_FALSE(full->getRendererNormal()->isVisible());
    EXPECT_TRUE(full->getRendererClicked()->isVisible());
    EXPECT_FLOAT_EQ(full->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(full->getRendererClicked()->getScaleX(), 1.0f) << "the pressed image grows over 0.05 s";
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FLOAT_EQ(full->getRendererClicked()->getScaleX(), 1.1f);
    release(Vec2(240, 160));
    EXPECT_FLOAT_EQ(full->getRendererClicked()->getScaleX(), 1.0f);
    EXPECT_TRUE(full->getRendererNormal()->isVisible());
}

TEST_F(ButtonTest, DisabledLookIsGreyOrTheDisabledImage) {
    Button* grey = Button::create(fixture("button_normal.png"));
    grey->setEnabled(false);
    EXPECT_EQ(grey->getRendererNormal()->getState(), Scale9Sprite::State::GRAY);
    EXPECT_TRUE(grey->getRendererNormal()->isVisible());
    Button* own = Button::create(fixture("button_normal.png"), "", fixture("button_disabled.png"));
    own->setEnabled(false);
    EXPECT_FALSE(own->getRendererNormal()->isVisible());
    EXPECT_TRUE(own->getRendererDisabled()->isVisible());
    EXPECT_EQ(own->getVirtualRenderer(), own->getRendererDisabled());
}

TEST_F(ButtonTest, NineSliceForcesTheCustomSizeAndRestoresIgnoreSize) {
    Button* b = Button::create(fixture("button_normal.png"));
    b->setContentSize(Size(100, 80));
    EXPECT_TRUE(b->getContentSize().equals(Size(60, 30)));
    b->setScale9Enabled(true);
    EXPECT_TRUE(b->getContentSize().equals(Size(100, 80)));
    b->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(b->isIgnoreContentAdaptWithSize()) << "a nine-slice button keeps its custom size";
    b->setScale9Enabled(false);
    EXPECT_TRUE(b->isIgnoreContentAdaptWithSize());
    // Insets wider than the 60-point texture are narrowed to a band one point wide at its middle.
    b->setCapInsets(Rect(0, 0, 80, 10));
    EXPECT_TRUE(b->getCapInsetsNormalRenderer().equals(Rect(30, 0, 1, 10)));
}

TEST_F(ButtonTest, TitleFontsBySystemTrueTypeAndBitmapFiles) {
    Button* b = Button::create();
    b->setTitleText("AB");
    ASSERT_NE(b->getTitleRenderer(), nullptr);
    EXPECT_FLOAT_EQ(b->getTitleFontSize(), 10);
    EXPECT_FALSE(b->getContentSize().equals(Size::ZERO)) << "without an image the button takes the title's size";
    EXPECT_TRUE(b->getContentSize().equals(b->getTitleRenderer()->getContentSize()));
    b->setTitleFontSize(12.9f);
    EXPECT_FLOAT_EQ(b->getTitleFontSize(), 12);

    struct Case {
        std::string name;
        Button::TitleFontType type;
    } cases[] = {
        {"Courier-Bold", Button::TitleFontType::SYSTEM},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Button::TitleFontType::TTF},
        {fixture("fixed_font.fnt"), Button::TitleFontType::BMFONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->setTitleFontName(c.name);
        EXPECT_EQ(b->getTitleFontType(), c.type);
        EXPECT_EQ(b->getTitleFontName(), c.name);
    }
    // Four capitals of the fixed-advance font: 10 points each.
    b->setTitleText("ABCD");
    EXPECT_NEAR(b->getTitleRenderer()->getContentSize().width, 38, 2.5);
    b->setTitleColor(Rgb8Color(1, 2, 3));
    EXPECT_EQ(b->getTitleColor(), Rgb8Color(1, 2, 3));
}

TEST_F(ButtonTest, AClonesImagesAreItsOwnButItsFileNamesAreEmpty) {
    Button* model = Button::create(fixture("button_normal.png"), fixture("button_pressed.png"));
    model->setTitleText("AB");
    model->setZoomScale(0.3f);
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNormalFile().file, "");
    EXPECT_EQ(copy->getNormalFile().type, 0);
    EXPECT_NE(copy->getRendererNormal()->getSprite(), nullptr);
    EXPECT_TRUE(copy->getNormalTextureSize().equals(Size(60, 30)));
    EXPECT_EQ(copy->getTitleText(), "AB");
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
}

TEST_F(ButtonTest, MissingImagesLeaveEmptyRenderersAndStillCountAsLoaded) {
    Button* b = Button::create(fixture("no_such_image.png"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getRendererNormal()->getSprite(), nullptr);
    EXPECT_TRUE(b->getContentSize().equals(Size::ZERO));
    b->loadTextureNormal("button_frame_nobody_has", Widget::TextureResType::PLIST);
    EXPECT_EQ(b->getNormalFile().type, 1);
    frame();
}

} // namespace
