// Chinese text of the SDK's screens as drawn: read back from GL, so the faces, the measuring and the
// drawing are checked together.
#include "PublisherTestSupport.h"

#include <algorithm>
#include <string>

#include "device/linux/views/UILabel.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewSnapshot.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;

namespace {

// The bounding box of the pixels that pass the test; empty (x1 <= x0) when none does.
template <class Test> testkit::Region boxOf(const testkit::RgbaImage& image, const testkit::Region& within, Test test) {
    testkit::Region box{"ink", within.x1, within.y1, within.x0, within.y0};
    for (int y = within.y0; y < within.y1; ++y)
        for (int x = within.x0; x < within.x1; ++x)
            if (test(&image.pixels[(static_cast<size_t>(y) * image.width + x) * 4])) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

bool isGreen(const uint8_t* p) { return p[0] < 40 && p[1] > 120 && p[2] < 40; }
bool isInkOnWhite(const uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }
bool isWhiteInk(const uint8_t* p) { return p[0] > 128 && p[1] > 128 && p[2] > 128; }

class ScreenTextPictureTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testkit::sharedGLContext()) GTEST_SKIP() << "no offscreen GL context";
        pubtest::frameTarget();
        _dir = nettest::freshTempDir("publisher-screen-text");
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(480, 320));
    }
    void TearDown() override {
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
    }
    // The view drawn on its own, as the key window's size.
    testkit::RgbaImage picture(UIView* view, const std::string& name) {
        testkit::RgbaImage image;
        const std::string path = _dir + "/" + name + ".png";
        EXPECT_TRUE(ViewSnapshot::capture(view, path)) << name;
        EXPECT_TRUE(testkit::readPng(path, image)) << name;
        return image;
    }
    // A green 480 x 320 view on which toasts are shown.
    ViewPtr greenParent() {
        auto parent = UIView::make(Rect(0, 0, 480, 320));
        parent->setBackgroundColor(UIColor::rgb(0, 160, 0));
        return parent;
    }
    std::string _dir;
};

// Toasts fit their text: a box wider than tall for a message of one line, with the text inside it.
TEST_F(ScreenTextPictureTest, AToastBoxHoldsItsTextOnOneLine) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"toast_server_error", "服务器错误"}, {"toast_enter_id", "请输入身份证号"}, {"toast_latin", "Server error"}};
    const UIFont font = UIFont::boldSystem(16);
    for (const auto& c : cases) {
        auto parent = greenParent();
        ZVNMessage::showMessage(std::string(c.text), parent);
        const testkit::RgbaImage image = picture(parent.get(), c.name);
        ASSERT_EQ(image.width, 480) << c.text;
        const testkit::Region all{"all", 0, 0, 480, 320};
        // The box is the part of the parent that is not green.
        const testkit::Region box = boxOf(image, all, [](const uint8_t* p) { return !isGreen(p); });
        ASSERT_GT(box.x1, box.x0) << c.text;
        const int width = box.x1 - box.x0, height = box.y1 - box.y0;
        EXPECT_GT(width, height * 2) << c.text;
        // One line of the bold 16 face and 10 on each side.
        EXPECT_NEAR(height, font.lineHeight() + 20, 2) << c.text;
        EXPECT_NEAR((box.x0 + box.x1) / 2.0, 240, 1.5) << c.text;
        // All the white ink lies inside the box, clear of its rounded edge, and spans most of its width.
        const testkit::Region ink = boxOf(image, all, isWhiteInk);
        ASSERT_GT(ink.x1, ink.x0) << c.text;
        EXPECT_GE(ink.x0, box.x0 + 8) << c.text;
        EXPECT_LE(ink.x1, box.x1 - 8) << c.text;
        EXPECT_GE(ink.y0, box.y0 + 8) << c.text;
        EXPECT_LE(ink.y1, box.y1 - 4) << c.text;
        EXPECT_GT(ink.x1 - ink.x0, (width - 20) * 3 / 4) << c.text;
        // Outside the box the parent shows untouched.
        EXPECT_EQ(testkit::countIn(image, {"left", 0, 0, box.x0, 320}, [](const uint8_t* p) { return !isGreen(p); }), 0)
            << c.text;
    }
}

// Each character draws its own glyph: a face without it would draw the same empty box for all of them.
TEST_F(ScreenTextPictureTest, ChineseCharactersDrawTheirOwnGlyphs) {
    const char* characters[] = {"服", "务", "器", "错", "误", "防"};
    std::vector<testkit::RgbaImage> pictures;
    for (const char* character : characters) {
        auto parent = UIView::make(Rect(0, 0, 480, 320));
        parent->setBackgroundColor(UIColor::white());
        auto label = UILabel::make(Rect(10, 10, 40, 30));
        label->setFont(UIFont::system(24));
        label->setTextColor(UIColor::black());
        label->setText(character);
        parent->addSubview(label);
        pictures.push_back(picture(parent.get(), "character" + std::to_string(pictures.size())));
        const testkit::Region ink = boxOf(pictures.back(), {"all", 0, 0, 480, 320}, isInkOnWhite);
        ASSERT_GT(ink.x1, ink.x0) << character;
        // A full-width glyph of a 24-point face, in the label.
        EXPECT_GE(ink.x1 - ink.x0, 16) << character;
        EXPECT_GE(ink.y1 - ink.y0, 16) << character;
        EXPECT_GE(ink.x0, 10) << character;
        EXPECT_LE(ink.x1, 50) << character;
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(testkit::diffImages(pictures[i], pictures[j], 64).pixelsOver, 20)
                << characters[i] << " and " << characters[j] << " draw alike";
}

// Toasts write bold: characters of a face with no bold are thickened, inside the width measured for them.
TEST_F(ScreenTextPictureTest, BoldChineseTextIsThickenedInsideItsMeasuredWidth) {
    const std::string text = "服务器错误";
    int coverage[2] = {0, 0};
    const UIFont fonts[2] = {UIFont::system(16), UIFont::boldSystem(16)};
    for (int i = 0; i < 2; ++i) {
        auto parent = UIView::make(Rect(0, 0, 480, 320));
        parent->setBackgroundColor(UIColor::white());
        const Size fitted = measureText(text, fonts[i]);
        auto label = UILabel::make(Rect(20, 20, fitted.width, fitted.height));
        label->setFont(fonts[i]);
        label->setTextColor(UIColor::black());
        label->setText(text);
        parent->addSubview(label);
        const testkit::RgbaImage image = picture(parent.get(), i ? "bold" : "regular");
        const testkit::Region all{"all", 0, 0, 480, 320};
        const testkit::Region ink = boxOf(image, all, isInkOnWhite);
        ASSERT_GT(ink.x1, ink.x0) << i;
        EXPECT_GE(ink.x0, 20) << i;
        EXPECT_LE(ink.x1, 20 + fitted.width + 1) << i;
        for (size_t k = 0; k < image.pixels.size(); k += 4) coverage[i] += 255 - image.pixels[k];
    }
    // Thicker strokes: a fifth more ink at the least.
    EXPECT_GT(coverage[1], coverage[0] * 6 / 5);
}

// The play-time notice: its title centred in the white box, 15 below the box's top.
TEST_F(ScreenTextPictureTest, ThePlayTimeNoticeCentresItsTitle) {
    auto notice = std::make_shared<XWGameOverView>(Rect(0, 0, 480, 320));
    const testkit::RgbaImage image = picture(notice.get(), "notice");
    ASSERT_EQ(image.width, 480);
    // The white box of 300 x 300 sits in the middle (clipped by the 320 high picture at 10 and 310).
    const testkit::Region box = boxOf(image, {"all", 0, 0, 480, 320}, [](const uint8_t* p) { return p[1] > 240; });
    EXPECT_EQ(box.x0, 90);
    EXPECT_EQ(box.x1, 390);
    EXPECT_EQ(box.y0, 10);
    // The title is the black ink above the red message, which starts 100 into the box.
    const testkit::Region title =
        boxOf(image, {"title", 100, 10, 380, 110}, isInkOnWhite); // clear of the round corners
    ASSERT_GT(title.x1, title.x0);
    EXPECT_NEAR((title.x0 + title.x1) / 2.0, 240, 2);
    // Five characters of 18 points on one line.
    EXPECT_GT(title.x1 - title.x0, 5 * 18 * 3 / 4);
    EXPECT_LT(title.y1 - title.y0, 24);
    EXPECT_GE(title.y0, 10 + 15);
    EXPECT_LE(title.y0, 10 + 15 + 8);
    // The message is red and holds several lines inside its 250 x 100 frame at (25, 100).
    const testkit::Region message =
        boxOf(image, {"message", 90, 10, 390, 310}, [](const uint8_t* p) { return p[0] > 200 && p[1] < 100; });
    ASSERT_GT(message.x1, message.x0);
    EXPECT_GE(message.x0, 90 + 25);
    EXPECT_LE(message.x1, 90 + 275);
    EXPECT_GE(message.y0, 10 + 100);
    EXPECT_LE(message.y1, 10 + 200);
    EXPECT_GT(message.y1 - message.y0, 2 * 16);
}

} // namespace
