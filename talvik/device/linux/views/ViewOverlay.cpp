#include "device/linux/views/ViewOverlay.h"

#include <map>
#include <memory>

#include "device/GLView.h"
#include "device/linux/views/UIScrollView.h"
#include "device/linux/views/UITextField.h"
#include "device/linux/views/UITextView.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewPainter.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/KeptListener.h"
#include "device/IMEDelegate.h"

namespace talvik2d {
namespace viewkit {

namespace {

struct TrackedTouch {
    std::weak_ptr<UIView> view;
    Vec2 start;
};

std::map<intptr_t, TrackedTouch>& trackedTouches() {
    static auto* touches = new std::map<intptr_t, TrackedTouch>();
    return *touches;
}

class OverlayTouches : public GLView::TouchInterceptor {
public:
    bool touchBegan(intptr_t id, const Vec2& point) override { return ViewOverlay::touchBegan(id, point); }
    void touchMoved(intptr_t id, const Vec2& point) override { ViewOverlay::touchMoved(id, point); }
    void touchEnded(intptr_t id, const Vec2& point, bool cancelled) override {
        ViewOverlay::touchEnded(id, point, cancelled);
    }
};

class OverlayTextInput : public IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override {
        ViewOverlay::typeText(std::string(text, length).c_str());
    }
    void deleteBackward() override { ViewOverlay::deleteBackward(); }
    bool attached = false;
};

OverlayTouches s_overlayTouches;

OverlayTextInput& textInput() {
    static auto* input = new OverlayTextInput();
    return *input;
}

ViewPainter& painter() {
    static auto* p = new ViewPainter();
    return *p;
}

// The key window's text field or text view that takes the typing.
ViewPtr focusedField() {
    const WindowPtr key = UIApplication::sharedApplication()->keyWindow();
    if (!key || !key->isVisible()) return nullptr;
    ViewPtr responder = key->firstResponder.lock();
    if (std::dynamic_pointer_cast<UITextField>(responder) || std::dynamic_pointer_cast<UITextView>(responder))
        return responder;
    return nullptr;
}

// The nearest scroll view above the view that scrolls for a drag of that size.
std::shared_ptr<UIScrollView> scrollerFor(const ViewPtr& view, const Vec2& delta) {
    for (ViewPtr v = view; v; v = v->superview()) {
        auto scroller = std::dynamic_pointer_cast<UIScrollView>(v);
        if (scroller && scroller->takesDrag(delta)) return scroller;
    }
    return nullptr;
}

// The listener that draws, with the dispatcher it was added to. Never destroyed: at exit the dispatcher's
// release would come after what it needs is gone.
KeptListener<EventListenerCustom>& drawListener() {
    static auto* kept = new KeptListener<EventListenerCustom>();
    return *kept;
}

} // namespace

void ViewOverlay::install(Director* director) {
    if (!director) return;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    KeptListener<EventListenerCustom>& kept = drawListener();
    const bool drawing = kept.isRegistered() && dispatcher == kept.dispatcher();
    if (dispatcher && !drawing) {
        // Drawn when the scene has been visited: the windows' commands follow the game's in the queue.
        kept.keep(dispatcher, dispatcher->addCustomEventListener(Director::EVENT_AFTER_VISIT, [director](EventCustom*) {
            painter().paintWindows(director->getRenderer());
        }));
    }
    GLView::setTouchInterceptor(&s_overlayTouches);
    UIApplication::sharedApplication()->mainWindow();
}

void ViewOverlay::uninstall(Director* director) {
    // Another director's listener is left where it is: only this director's drawing ends.
    KeptListener<EventListenerCustom>& kept = drawListener();
    if (director && director->getEventDispatcher() == kept.dispatcher())
        kept.reset();
    else
        kept.leaveRegistered();
    GLView::setTouchInterceptor(nullptr);
    trackedTouches().clear();
}

bool ViewOverlay::touchBegan(intptr_t id, const Vec2& point) {
    const ViewPtr hit = UIApplication::sharedApplication()->hitTest(point);
    if (!hit) return false;
    trackedTouches()[id] = {hit, point};
    hit->touchesBegan(point);
    return true;
}

void ViewOverlay::touchMoved(intptr_t id, const Vec2& point) {
    auto found = trackedTouches().find(id);
    if (found == trackedTouches().end()) return;
    ViewPtr view = found->second.view.lock();
    if (!view) return;
    if (!std::dynamic_pointer_cast<UIScrollView>(view)) {
        // A drag that a scroll view above wants becomes the scroll view's; the view it began on is cancelled.
        if (auto scroller = scrollerFor(view->superview(), point - found->second.start)) {
            view->touchesCancelled();
            found->second.view = scroller;
            scroller->touchesBegan(found->second.start);
            view = scroller;
        }
    }
    view->touchesMoved(point);
}

void ViewOverlay::touchEnded(intptr_t id, const Vec2& point, bool cancelled) {
    auto found = trackedTouches().find(id);
    if (found == trackedTouches().end()) return;
    const ViewPtr view = found->second.view.lock();
    trackedTouches().erase(found);
    if (!view) return;
    if (cancelled)
        view->touchesCancelled();
    else
        view->touchesEnded(point);
}

bool ViewOverlay::tap(const Vec2& point) {
    static intptr_t nextId = 1 << 20;
    const intptr_t id = nextId++;
    if (!touchBegan(id, point)) return false;
    touchEnded(id, point, false);
    return true;
}

bool ViewOverlay::drag(const Vec2& from, const Vec2& to, int steps) {
    static intptr_t nextId = 1 << 24;
    const intptr_t id = nextId++;
    if (!touchBegan(id, from)) return false;
    for (int i = 1; i <= steps; ++i) touchMoved(id, from + (to - from) * (static_cast<float>(i) / steps));
    touchEnded(id, to, false);
    return true;
}

void ViewOverlay::textInputChanged() {
    OverlayTextInput& input = textInput();
    const bool want = static_cast<bool>(focusedField());
    if (want == input.attached) return;
    input.attached = want;
    GLView* view = Director::getInstance()->getOpenGLView();
    if (want) {
        input.attachWithIME();
        if (view) view->setIMEKeyboardState(true);
    } else {
        input.detachWithIME();
        if (view) view->setIMEKeyboardState(false);
    }
}

void ViewOverlay::typeText(const char* utf8) {
    const ViewPtr focused = focusedField();
    if (auto field = std::dynamic_pointer_cast<UITextField>(focused)) field->insertText(utf8 ? utf8 : "");
    if (auto area = std::dynamic_pointer_cast<UITextView>(focused)) area->insertText(utf8 ? utf8 : "");
}

void ViewOverlay::deleteBackward() {
    const ViewPtr focused = focusedField();
    if (auto field = std::dynamic_pointer_cast<UITextField>(focused)) field->deleteBackward();
    if (auto area = std::dynamic_pointer_cast<UITextView>(focused)) area->deleteBackward();
}

} // namespace viewkit
} // namespace talvik2d
