#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "tests/widgets/ScrollKit.h"
#include "widgets/Layout.h"
#include "widgets/ListView.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using Rgb = std::array<int, 3>;

namespace {

class ScrollRenderTest : public scrollkit::ScrollTest {
protected:
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4;
        return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    }
    // The part of the frame from GL point (x, y) (bottom left), w by h.
    testkit::RgbaImage crop(int x, int y, int w, int h) const {
        testkit::RgbaImage part;
        part.width = w;
        part.height = h;
        part.pixels.resize(static_cast<size_t>(w) * h * 4);
        for (int row = 0; row < h; ++row) {
            const int sourceRow = image.height - (y + h) + row;
            std::memcpy(&part.pixels[static_cast<size_t>(row) * w * 4],
                        &image.pixels[(static_cast<size_t>(sourceRow) * image.width + x) * 4],
                        static_cast<size_t>(w) * 4);
        }
        return part;
    }
    static bool near(const Rgb& a, const Rgb& b, int tolerance = 2) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > tolerance) return false;
        return true;
    }
    testkit::RgbaImage image;
};

TEST_F(ScrollRenderTest, AClippedListViewInMidScroll) {
    // A 100 x 100 list at (40, 40) of four 40-high coloured items 10 apart (190 high), halfway through a
    // one-second linear scroll to the bottom: the inner container at -45 shows content 45..145.
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 100));
    list->setPosition(Vec2(40, 40));
    list->setItemsMargin(10);
    const Rgb8Color colours[] = {Rgb8Color(255, 0, 0), Rgb8Color(0, 255, 0), Rgb8Color(0, 0, 255),
                                 Rgb8Color(255, 255, 0)};
    for (const Rgb8Color& colour : colours) {
        Layout* tile = Layout::create();
        tile->setContentSize(Size(100, 40));
        tile->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        tile->setBackGroundColor(colour);
        list->pushBackCustomItem(tile);
    }
    scene->addChild(list);
    frame();
    list->scrollToBottom(1.0f, false);
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(list->isAutoScrolling());
    EXPECT_NEAR(list->getInnerContainerPosition().y, -45, 1e-3);
    image = readFrame();
    ASSERT_EQ(image.width, 480);

    // Item 1 (green) at 95..135 and item 2 (blue) at 45..85 on screen; item 0 would be at 145..185 and
    // item 3 at -5..35, both clipped away; the gaps show the clear colour.
    const Rgb black{0, 0, 0};
    EXPECT_TRUE(near(at(60, 115), Rgb{0, 255, 0}));
    EXPECT_TRUE(near(at(60, 60), Rgb{0, 0, 255}));
    EXPECT_TRUE(near(at(60, 90), black)) << "the gap between items";
    EXPECT_TRUE(near(at(60, 160), black)) << "item 0 above the view is clipped";
    EXPECT_TRUE(near(at(60, 38), black)) << "item 3 below the view is clipped";
    EXPECT_TRUE(near(at(150, 115), black)) << "nothing right of the view";
    // The scroll bar, shown by the scroll at 102 / 255 of (52, 65, 87): 100 / 190 of the free 60-point track
    // long, halfway along it (local y 34..66), 12 wide at local x 80; over the blue item at world y 80.
    EXPECT_TRUE(near(at(120, 80), Rgb{21, 26, 188}, 6));
    EXPECT_TRUE(near(at(130, 80), Rgb{0, 0, 255})) << "beside the bar";
    EXPECT_TRUE(near(at(120, 60 + 55), Rgb{0, 255, 0})) << "above the bar";
    EXPECT_TRUE(testkit::matchesGoldenImage("widgets_list_mid_scroll_160x160", crop(0, 0, 160, 160), 2, 0.002));
}

} // namespace
