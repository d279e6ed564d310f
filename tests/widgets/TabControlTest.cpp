// Tab controls: header and container placement by dock, selection through calls and taps, removal, and headers
// that outlive their control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/text/Label.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/Layout.h"
#include "widgets/TabControl.h"

using namespace talvik2d;
using namespace talvik2d::ui;

namespace {

// Sizes compare by their text, so a failure shows both.
std::string tabSize(const Size& size) {
    char text[48];
    std::snprintf(text, sizeof text, "%gx%g", size.width, size.height);
    return text;
}

class TabControlTest : public widgetkit::WidgetTest {
protected:
    TabControl* control(int tabs, TabControl::Dock dock = TabControl::Dock::TOP) {
        TabControl* tabControl = TabControl::create();
        tabControl->setHeaderDockPlace(dock);
        tabControl->setTabChangedEventListener([this](int index, TabControl::EventType type) {
            changes.push_back(std::to_string(index) + (type == TabControl::EventType::SELECTION_CHANGED ? "" : "?"));
        });
        for (int i = 0; i < tabs; ++i) tabControl->insertTab(i, TabHeader::create(), Layout::create());
        return tabControl;
    }
    // Selected index, then per tab: the header's scale and z order, whether its container shows.
    static std::string state(TabControl* tabs) {
        std::string out = std::to_string(tabs->getSelectedTabIndex());
        for (size_t i = 0; i < tabs->getTabCount(); ++i) {
            TabHeader* header = tabs->getTabHeader(static_cast<int>(i));
            char text[64];
            std::snprintf(text, sizeof text, " %.1f/%d/%s%s", header->getScale(), header->getLocalZOrder(),
                          tabs->getTabContainer(static_cast<int>(i))->isVisible() ? "shown" : "hidden",
                          header->isSelected() ? "/selected" : "");
            out += text;
        }
        return out;
    }

    std::vector<std::string> changes;
};

TEST_F(TabControlTest, HeadersAndContainersArePlacedByDock) {
    struct Case {
        TabControl::Dock dock;
        std::vector<Vec2> headers;
        Vec2 anchor;
        Vec2 containerPosition;
        Size containerSize;
    } cases[] = {
        {TabControl::Dock::TOP, {{25, 180}, {75, 180}, {125, 180}}, {0.5f, 0}, {0, 0}, {200, 180}},
        {TabControl::Dock::LEFT, {{50, 190}, {50, 170}, {50, 150}}, {1, 0.5f}, {50, 0}, {150, 200}},
        {TabControl::Dock::BOTTOM, {{25, 20}, {75, 20}, {125, 20}}, {0.5f, 1}, {0, 20}, {200, 180}},
        {TabControl::Dock::RIGHT, {{150, 190}, {150, 170}, {150, 150}}, {0, 0.5f}, {0, 0}, {150, 200}},
    };
    for (const Case& c : cases) {
        for (bool dockFirst : {true, false}) {
            SCOPED_TRACE(static_cast<int>(c.dock) * 10 + dockFirst);
            TabControl* tabs = control(3, dockFirst ? c.dock : TabControl::Dock::TOP);
            tabs->setHeaderDockPlace(c.dock);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(tabs->getTabHeader(i)->getPosition(), c.headers[i]) << i;
                EXPECT_EQ(tabs->getTabHeader(i)->getAnchorPoint(), c.anchor);
                EXPECT_EQ(tabSize(tabs->getTabHeader(i)->getContentSize()), tabSize(Size(50, 20)));
                EXPECT_EQ(tabs->getTabContainer(i)->getPosition(), c.containerPosition);
                EXPECT_EQ(tabSize(tabs->getTabContainer(i)->getContentSize()), tabSize(c.containerSize));
                EXPECT_EQ(tabs->getTabContainer(i)->getLocalZOrder(), -3);
            }
        }
    }
    // Extents are whole points; a resize places everything again.
    TabControl* tabs = control(2);
    tabs->setHeaderWidth(60.9f);
    EXPECT_EQ(tabs->getHeaderWidth(), 60);
    EXPECT_EQ(tabs->getTabHeader(1)->getPosition(), Vec2(90, 180));
    tabs->setHeaderHeight(30);
    EXPECT_EQ(tabSize(tabs->getTabContainer(0)->getContentSize()), tabSize(Size(200, 170)));
    tabs->setContentSize(Size(300, 100));
    EXPECT_EQ(tabs->getTabHeader(0)->getPosition(), Vec2(30, 70));
    EXPECT_EQ(tabSize(tabs->getTabContainer(1)->getContentSize()), tabSize(Size(300, 70)));
    tabs->setHeaderWidth(NAN);
    EXPECT_EQ(tabs->getHeaderWidth(), 60);
}

TEST_F(TabControlTest, SelectingAndRemovingTabs) {
    TabControl* tabs = control(3);
    EXPECT_EQ(changes, std::vector<std::string>{"0"}) << "the first tab is selected as it comes";
    EXPECT_EQ(state(tabs), "0 1.1/-1/shown/selected 1.0/-2/hidden 1.0/-2/hidden");
    changes.clear();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* state;
        std::vector<std::string> changes;
    } steps[] = {
        {"select 1", [&] { tabs->setSelectTab(1); }, "1 1.0/-2/hidden 1.1/-1/shown/selected 1.0/-2/hidden", {"1"}},
        {"select header 1 again",
         [&] { tabs->setSelectTab(tabs->getTabHeader(1)); },
         "1 1.0/-2/hidden 1.1/-1/shown/selected 1.0/-2/hidden",
         {}},
        {"select header 2",
         [&] { tabs->setSelectTab(tabs->getTabHeader(2)); },
         "2 1.0/-2/hidden 1.0/-2/hidden 1.1/-1/shown/selected",
         {"2"}},
        {"zoom", [&] { tabs->setHeaderSelectedZoom(0.5f); }, "2 1.0/-2/hidden 1.0/-2/hidden 1.5/-1/shown/selected", {}},
        {"select 5", [&] { tabs->setSelectTab(5); }, "-1 1.0/-2/hidden 1.0/-2/hidden 1.0/-2/hidden", {"-1"}},
        {"select 0", [&] { tabs->setSelectTab(0); }, "0 1.5/-1/shown/selected 1.0/-2/hidden 1.0/-2/hidden", {"0"}},
        {"insert at 1",
         [&] { tabs->insertTab(1, TabHeader::create(), Layout::create()); },
         "0 1.5/-1/shown/selected 1.0/-2/hidden 1.0/-2/hidden 1.0/-2/hidden",
         {}},
        {"insert past the end",
         [&] { tabs->insertTab(9, TabHeader::create(), Layout::create()); },
         "0 1.5/-1/shown/selected 1.0/-2/hidden 1.0/-2/hidden 1.0/-2/hidden",
         {}},
        {"remove 9",
         [&] { tabs->removeTab(9); },
         "0 1.5/-1/shown/selected 1.0/-2/hidden 1.0/-2/hidden 1.0/-2/hidden",
         {}},
        {"remove 2", [&] { tabs->removeTab(2); }, "0 1.5/-1/shown/selected 1.0/-2/hidden 1.0/-2/hidden", {}},
        {"remove the selected 0", [&] { tabs->removeTab(0); }, "-1 1.0/-2/hidden 1.0/-2/hidden", {}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(state(tabs), step.state) << step.what;
        EXPECT_EQ(changes, step.changes) << step.what;
        changes.clear();
    }
    EXPECT_EQ(tabs->getTabHeader(1)->getPosition(), Vec2(75, 180)) << "the headers after a removal move up";
    EXPECT_EQ(tabs->getTabHeader(2), nullptr);
    EXPECT_EQ(tabs->getTabContainer(-1), nullptr);
}

TEST_F(TabControlTest, ReleasingAHeaderSelectsItsTabOnce) {
    TabControl* tabs = control(3);
    tabs->setAnchorPoint(Vec2(0, 0));
    tabs->setPosition(Vec2(100, 50));
    scene->addChild(tabs);
    std::vector<std::string> editor;
    tabs->getTabHeader(1)->addZQSEventListener(
        [&](Ref*, int type) { editor.push_back("header1 " + std::to_string(type)); });
    frame();
    changes.clear();
    // Header 1 spans x 50..100 and y 180..200 inside the control.
    tap(Vec2(100 + 75, 50 + 190));
    EXPECT_EQ(changes, std::vector<std::string>{"1"});
    EXPECT_EQ(editor, std::vector<std::string>{"header1 0"});
    EXPECT_EQ(tabs->getSelectedTabIndex(), 1);
    tap(Vec2(100 + 75, 50 + 190));
    EXPECT_EQ(changes, std::vector<std::string>{"1"}) << "the selected header changes nothing";
    EXPECT_EQ(editor.size(), 1u);
    tap(Vec2(100 + 25, 50 + 190));
    EXPECT_EQ(changes, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(tabs->getTabHeader(1)->getIndexInTabControl(), 1);
}

TEST_F(TabControlTest, HeadersOutliveTheirControlWithoutReachingIt) {
    TabHeader* kept = nullptr;
    TabHeader* removed = nullptr;
    {
        TabControl* tabs = control(2);
        scene->addChild(tabs);
        kept = tabs->getTabHeader(1);
        kept->retain();
        removed = tabs->getTabHeader(0);
        removed->retain();
        tabs->removeTab(0);
        EXPECT_EQ(removed->getTabControl(), nullptr);
        EXPECT_EQ(removed->getParent(), nullptr);
        EXPECT_EQ(kept->getTabControl(), tabs);
        scene->removeChild(tabs);
        frame(); // the frame's pool drops the last reference
    }
    EXPECT_EQ(kept->getTabControl(), nullptr);
    EXPECT_EQ(kept->getIndexInTabControl(), -1);
    // A header on its own selects nothing and reaches nothing when released.
    kept->setPosition(Vec2(200, 100));
    kept->setAnchorPoint(Vec2(0.5f, 0.5f));
    scene->addChild(kept);
    std::vector<int> editor;
    kept->addZQSEventListener([&](Ref*, int type) { editor.push_back(type); });
    frame();
    tap(Vec2(200, 100));
    EXPECT_TRUE(kept->isSelected());
    EXPECT_TRUE(editor.empty());
    EXPECT_EQ(changes, std::vector<std::string>{"0"}) << "only the first insertion reported";
    kept->release();
    removed->release();
}

TEST_F(TabControlTest, HeaderTitles) {
    TabHeader* header = TabHeader::create("Tab", "", "");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getTitleText(), "Tab");
    EXPECT_EQ(header->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_FALSE(header->getRendererFrontCross()->isVisible());
    EXPECT_EQ(header->getTitleRenderer()->getLocalZOrder(), -1);
    EXPECT_EQ(header->getRendererBackground()->getLocalZOrder(), -2);
    header->setContentSize(Size(60, 30));
    header->setTitleText("Other");
    EXPECT_EQ(header->getTitleRenderer()->getPosition(), Vec2(30, 15));
    header->setTitleFontName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(header->getFontType(), TabHeader::FontType::TTF);
    header->setTitleFontSize(18);
    EXPECT_EQ(header->getTitleRenderer()->getTTFConfig().fontSize, 18);
    EXPECT_EQ(header->getTitleFontName(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    header->setTitleFontName(widgetkit::fixture("fixed_font.fnt"));
    EXPECT_EQ(header->getFontType(), TabHeader::FontType::BMFONT);
    EXPECT_EQ(header->getTitleFontName(), widgetkit::fixture("fixed_font.fnt"));
    header->setTitleFontName("Arial");
    EXPECT_EQ(header->getFontType(), TabHeader::FontType::SYSTEM);
    EXPECT_EQ(header->getTitleFontName(), "Arial");
    EXPECT_EQ(header->getTitleRenderer()->getSystemFontSize(), 18);
    header->setTitleColor(Rgba8Color(1, 2, 3, 4));
    EXPECT_EQ(header->getTitleColor(), Rgba8Color(1, 2, 3, 4));
    // Clones are plain widgets.
    Widget* copy = header->clone();
    EXPECT_EQ(dynamic_cast<TabHeader*>(copy), nullptr);
    TabControl* tabs = control(1);
    tabs->setHeaderWidth(70);
    Widget* controlCopy = tabs->clone();
    EXPECT_EQ(dynamic_cast<TabControl*>(controlCopy), nullptr);
    EXPECT_EQ(controlCopy->getDescription(), "Widget");
}

} // namespace
