#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ExtensionTestSupport.h"
#include "device/Device.h"
#include "extensions/scroll-views/TableView.h"
#include "kit/SceneRenderKit.h"
#include "kit/VirtualTime.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"

using talvik2d::Size;
using talvik2d::Vec2;
using talvik2d::extension::ScrollDirection;
using talvik2d::extension::ScrollView;
using talvik2d::extension::TableView;
using talvik2d::extension::TableViewCell;
using Order = TableView::VerticalFillOrder;

namespace {

// Counts rows, hands out cells (reusing recycled ones) and writes down every call it gets.
class RecordingSource : public talvik2d::extension::TableViewDataSource, public talvik2d::extension::TableViewDelegate {
public:
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(100, 40); }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        log.push_back((cell ? "reuse " : "make ") + std::to_string(idx));
        if (!cell) {
            cell = TableViewCell::create();
            made.push_back(cell);
        }
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView*) override { return count; }
    void tableCellTouched(TableView*, TableViewCell* cell) override {
        log.push_back("touched " + std::to_string(cell->getIdx()));
    }
    void tableCellHighlight(TableView*, TableViewCell* cell) override {
        log.push_back("highlight " + std::to_string(cell->getIdx()));
    }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override {
        log.push_back("unhighlight " + std::to_string(cell->getIdx()));
    }
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override {
        log.push_back("recycle " + std::to_string(cell->getIdx()));
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    int64_t count = 10;
    std::vector<std::string> log;
    std::vector<TableViewCell*> made;
};

// Every cell in use is the one its index finds.
void expectEachCellFoundByItsIndex(TableView* table) {
    for (TableViewCell* cell : table->usedCells())
        EXPECT_EQ(table->cellAtIndex(cell->getIdx()), cell) << cell->getIdx();
}

std::vector<int64_t> shown(TableView* table) {
    std::vector<int64_t> out;
    for (TableViewCell* cell : table->usedCells()) out.push_back(cell->getIdx());
    std::sort(out.begin(), out.end());
    return out;
}

// A 100 x 100 vertical table of 40-point rows at (0, 0) of a running scene.
class TableViewTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        talvik2d::Device::setDPI(160);
        scene = talvik2d::Scene::create();
        drawFrame(scene);
    }
    void TearDown() override {
        talvik2d::Device::setDPI(0);
        SceneRenderTest::TearDown();
    }
    TableView* makeTable(Order order) {
        auto* table = new TableView();
        table->setDataSource(&source);
        table->initWithViewSize(Size(100, 100), nullptr);
        table->setVerticalFillOrder(order);
        table->setDelegate(&source);
        table->reloadData();
        scene->addChild(table);
        table->release();
        return table;
    }
    // The y of each shown cell must be where its index puts it.
    void expectPlaced(TableView* table, Order order) {
        const float height = table->getContainer()->getContentSize().height;
        for (TableViewCell* cell : table->usedCells()) {
            const float start = 40.0f * static_cast<float>(cell->getIdx());
            const float y = order == Order::TopDown ? height - start - 40 : start;
            EXPECT_FLOAT_EQ(cell->getPosition().y, y) << "cell " << cell->getIdx();
            EXPECT_EQ(cell->getParent(), table->getContainer());
        }
    }
    void touch(talvik2d::EventTouch::EventCode code, talvik2d::Touch* finger, Vec2 gl) {
        exttest::sendTouch(code, finger, gl, design.frameHeight());
    }

    talvik2d::Scene* scene = nullptr;
    RecordingSource source;
};

TEST_F(TableViewTest, FillsInBothOrdersFromTheTop) {
    TableView* down = makeTable(Order::TopDown);
    EXPECT_EQ(shown(down), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(down->getContentOffset(), Vec2(0, -300));
    expectPlaced(down, Order::TopDown);
    source.take();
    // Changing the order of a table that shows cells reloads it with the highest indices in view.
    down->setVerticalFillOrder(Order::BottomUp);
    EXPECT_EQ(shown(down), (std::vector<int64_t>{7, 8, 9}));
    expectPlaced(down, Order::BottomUp);
    EXPECT_EQ(source.take(),
              (std::vector<std::string>{"recycle 0", "recycle 1", "recycle 2", "reuse 7", "reuse 8", "reuse 9"}));
    // A table shorter than its view keeps its rows against the top.
    source.count = 2;
    down->setVerticalFillOrder(Order::TopDown);
    EXPECT_EQ(down->getContentOffset(), Vec2(0, 20));
    EXPECT_EQ(shown(down), (std::vector<int64_t>{0, 1}));
    // A new cell has no index until placed; an empty table asks for nothing.
    EXPECT_EQ(TableViewCell::create()->getIdx(), -1);
    source.count = 0;
    down->reloadData();
    EXPECT_TRUE(down->usedCells().empty());
    EXPECT_TRUE(down->getContainer()->getContentSize().equals(Size(0, 0)));
}

TEST_F(TableViewTest, ScrollingRecyclesOneCellForOne) {
    TableView* table = makeTable(Order::TopDown);
    EXPECT_EQ(table->dequeueCell(), nullptr);
    EXPECT_EQ(source.take(), (std::vector<std::string>{"make 0", "make 1", "make 2"}));
    TableViewCell* first = table->cellAtIndex(0);
    table->setContentOffset(Vec2(0, -250));
    EXPECT_EQ(source.take(), (std::vector<std::string>{"recycle 0", "reuse 3"}));
    EXPECT_EQ(table->cellAtIndex(3), first);
    EXPECT_EQ(shown(table), (std::vector<int64_t>{1, 2, 3}));
    // Back up by most of a row: row 0 comes in again, in a new cell (the free one went to row 3).
    table->setContentOffset(Vec2(0, -270));
    EXPECT_EQ(source.take(), (std::vector<std::string>{"make 0"}));
    expectPlaced(table, Order::TopDown);
    // Far away and back: every row in view is asked for once.
    table->setContentOffset(Vec2(0, 0));
    EXPECT_EQ(shown(table), (std::vector<int64_t>{7, 8, 9}));
    EXPECT_EQ(table->usedCells().size() + table->freeCells().size(), source.made.size());
}

TEST_F(TableViewTest, InsertAndRemoveShiftTheRowsBehind) {
    TableView* table = makeTable(Order::TopDown);
    TableViewCell* second = table->cellAtIndex(1);
    source.take();
    source.count = 11;
    table->insertCellAtIndex(1);
    EXPECT_EQ(second->getIdx(), 2);
    EXPECT_EQ(shown(table), (std::vector<int64_t>{0, 1, 2, 3}));
    expectEachCellFoundByItsIndex(table);
    EXPECT_EQ(table->getContainer()->getContentSize().height, 440);
    source.count = 10;
    table->removeCellAtIndex(1);
    EXPECT_EQ(second->getIdx(), 1);
    expectEachCellFoundByItsIndex(table);
    table->setContentOffset(table->getContentOffset());
    std::vector<int64_t> rows = shown(table);
    EXPECT_EQ(std::set<int64_t>(rows.begin(), rows.end()).size(), rows.size());
    // Nothing shown at that index, or out of range: nothing happens.
    source.take();
    table->removeCellAtIndex(8);
    table->insertCellAtIndex(-1);
    table->insertCellAtIndex(10);
    table->updateCellAtIndex(42);
    EXPECT_TRUE(source.take().empty());
}

// The content size follows the rows after each insert and remove, and every shown cell sits where its index
// puts it in the new content (a top-down table's rows all move when the content grows or shrinks).
TEST_F(TableViewTest, InsertAndRemoveResizeTheContentAndPlaceEveryCell) {
    for (Order order : {Order::TopDown, Order::BottomUp}) {
        SCOPED_TRACE(order == Order::TopDown ? "top-down" : "bottom-up");
        source.count = 10;
        TableView* table = makeTable(order);
        const std::vector<int64_t> before = shown(table);
        source.count = 11;
        table->insertCellAtIndex(before[1]);
        EXPECT_EQ(table->getContainer()->getContentSize().height, 440);
        expectPlaced(table, order);
        expectEachCellFoundByItsIndex(table);
        source.count = 10;
        table->removeCellAtIndex(before[1]);
        EXPECT_EQ(table->getContainer()->getContentSize().height, 400);
        expectPlaced(table, order);
        expectEachCellFoundByItsIndex(table);
        EXPECT_EQ(shown(table), before);
        // A row removed out of view: the rows behind it, shown, take the index before theirs.
        const int64_t hidden = before.front() == 0 ? 5 : 0;
        const std::vector<int64_t> rows = shown(table);
        source.count = 9;
        table->removeCellAtIndex(hidden);
        EXPECT_EQ(table->getContainer()->getContentSize().height, 360);
        std::vector<int64_t> expected = rows;
        if (hidden < rows.front())
            for (int64_t& row : expected) --row;
        EXPECT_EQ(shown(table), expected);
        expectPlaced(table, order);
        table->removeFromParent();
    }
}

// The data source counts the row gone before the call, so the last row's index equals the new count.
TEST_F(TableViewTest, TheLastAndTheOnlyRowCanBeRemoved) {
    source.count = 2;
    TableView* table = makeTable(Order::TopDown);
    ASSERT_EQ(shown(table), (std::vector<int64_t>{0, 1}));
    source.count = 1;
    table->removeCellAtIndex(1);
    EXPECT_EQ(shown(table), (std::vector<int64_t>{0}));
    EXPECT_EQ(table->getContainer()->getContentSize().height, 40);
    expectPlaced(table, Order::TopDown);
    source.count = 0;
    table->removeCellAtIndex(0);
    EXPECT_TRUE(shown(table).empty());
    EXPECT_EQ(table->getContainer()->getContentSize().height, 0);
    // Past the row that went: nothing to do.
    table->removeCellAtIndex(1);
    EXPECT_TRUE(shown(table).empty());
}

TEST_F(TableViewTest, CountChangesWithoutReloadStayInBounds) {
    TableView* table = makeTable(Order::TopDown);
    for (int64_t count : {int64_t(0), int64_t(3), int64_t(50), int64_t(-5), int64_t(1)}) {
        SCOPED_TRACE(count);
        source.count = count;
        for (float y : {-300.f, -100.f, 0.f, 200.f, -2000.f}) table->setContentOffset(Vec2(0, y));
        table->updateCellAtIndex(count - 1);
        table->insertCellAtIndex(count > 0 ? count - 1 : 0);
        table->removeCellAtIndex(0);
        for (TableViewCell* cell : table->usedCells()) EXPECT_GE(cell->getIdx(), 0);
    }
    source.count = -5;
    table->reloadData();
    EXPECT_TRUE(table->usedCells().empty());
}

TEST_F(TableViewTest, TouchesHighlightAndSelectCells) {
    TableView* table = makeTable(Order::TopDown);
    source.take();
    talvik2d::Touch finger;
    // A tap on the top row (GL y 80..100 is row 0 at offset -300).
    touch(talvik2d::EventTouch::EventCode::BEGAN, &finger, Vec2(50, 90));
    touch(talvik2d::EventTouch::EventCode::ENDED, &finger, Vec2(50, 90));
    EXPECT_EQ(source.take(), (std::vector<std::string>{"highlight 0", "unhighlight 0", "touched 0"}));
    // A drag beyond the threshold unhighlights and selects nothing.
    touch(talvik2d::EventTouch::EventCode::BEGAN, &finger, Vec2(50, 50));
    touch(talvik2d::EventTouch::EventCode::MOVED, &finger, Vec2(50, 60));
    touch(talvik2d::EventTouch::EventCode::MOVED, &finger, Vec2(50, 70));
    touch(talvik2d::EventTouch::EventCode::ENDED, &finger, Vec2(50, 70));
    std::vector<std::string> log = source.take();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "highlight 1");
    EXPECT_EQ(log[1], "unhighlight 1");
    EXPECT_EQ(std::count(log.begin(), log.end(), "touched 1"), 0);
    // Released while moving: it decelerates further along and rests inside its limits.
    testkit::advanceVirtualSeconds(2);
    EXPECT_GT(table->getContentOffset().y, -290);
    EXPECT_LE(table->getContentOffset().y, 0);
    table->setContentOffset(Vec2(0, -300));
    source.take();
    // A cancelled touch unhighlights, selects nothing and starts no deceleration.
    touch(talvik2d::EventTouch::EventCode::BEGAN, &finger, Vec2(50, 90));
    touch(talvik2d::EventTouch::EventCode::CANCELLED, &finger, Vec2(50, 90));
    EXPECT_EQ(source.take(), (std::vector<std::string>{"highlight 0", "unhighlight 0"}));
    EXPECT_EQ(table->trackedTouchCount(), 0u);
}

} // namespace
