#pragma once

#include <cstdint>
#include <vector>

#include "tests/widgets/WidgetKit.h"
#include "widgets/ScrollView.h"

namespace scrollkit {

using talvik2d::Ref;
using talvik2d::Vec2;
using talvik2d::ui::ScrollView;

constexpr float kStep = 1.0f / 60.0f;

// A scroll view whose automatic-scroll state the tests can read.
class ProbeScrollView : public ScrollView {
public:
    static ProbeScrollView* create() {
        auto* view = new ProbeScrollView();
        view->init();
        view->autorelease();
        return view;
    }
    Vec2 targetDelta() const { return _autoScrollTargetDelta; }
    float totalTime() const { return _autoScrollTotalTime; }
    bool braking() const { return _autoScrollBraking; }
};

// Scroll widgets on the widget fixture's scene, a touch clock the tests move by hand and the default
// takeover density; objects made with hold() live until the test ends.
class ScrollTest : public widgetkit::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        now = 1000000;
        ScrollView::setTouchClock([this] { return now; });
        ScrollView::setTakeoverDensity(160);
    }
    void TearDown() override {
        for (Ref* ref : held) ref->release();
        held.clear();
        ScrollView::setTouchClock(nullptr);
        ScrollView::setTakeoverDensity(160);
        WidgetTest::TearDown();
    }
    template <typename T> T* hold(T* object) {
        object->retain();
        held.push_back(object);
        return object;
    }
    // Records the view's scroll events by number.
    void recordEvents(ScrollView* view) {
        view->addEventListener([this](Ref*, ScrollView::EventType type) { events.push_back(static_cast<int>(type)); });
    }
    int count(ScrollView::EventType type) const {
        int n = 0;
        for (int e : events) n += e == static_cast<int>(type);
        return n;
    }
    // Steps a view that is not on the scene until its automatic scroll ends; the number of steps taken.
    int runAutoScroll(ScrollView* view, int limit = 2000) {
        int steps = 0;
        while (view->isAutoScrolling() && steps < limit) {
            view->update(kStep);
            ++steps;
        }
        return steps;
    }

public:
    using widgetkit::WidgetTest::frame;
    int64_t now = 0;

protected:
    std::vector<Ref*> held;
    std::vector<int> events;
};

} // namespace scrollkit
