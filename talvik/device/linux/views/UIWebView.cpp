#include "device/linux/views/UIWebView.h"

#include <cstdlib>

#include "device/linux/SharedLibrary.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewPainter.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"
#include "scene/graph/Sprite.h"
#include "runtime/SaturatedInt.h"

#ifndef TALVIK_WEBVIEW_MODULE
#define TALVIK_WEBVIEW_MODULE "libtalvik_webview.so"
#endif

namespace talvik2d {
namespace viewkit {

// Forwards the engine's events to the view while it lives; the engine side of a closed view is ended at the
// next pump, outside the engine's own callbacks, and its events go nowhere until then.
class UIWebView::Events : public WebPageEvents {
public:
    std::weak_ptr<UIWebView> owner;
    bool decideLoad(const std::string& url, WebNavigationType type) override {
        auto view = owner.lock();
        if (!view) return false;
        if (view->shouldStartLoad &&
            !std::function<bool(const std::string&, WebNavigationType)>(view->shouldStartLoad)(url, type))
            return false;
        if (url == "about:blank" || isLoadableURL(url)) return true;
        if (auto open = view->openExternally) open(url);
        return false;
    }
    void loadStarted() override {
        auto view = owner.lock();
        if (!view) return;
        view->_timedOut = false;
        if (auto f = view->didStartLoad) f();
    }
    void loadFinished() override {
        auto view = owner.lock();
        // A load that timed out was reported then: the engine's ending of the stopped load is not.
        if (!view || view->_timedOut) return;
        view->_timedLoad = 0;
        if (auto f = view->didFinishLoad) f();
    }
    void loadFailed(const std::string&, const std::string& reason) override {
        auto view = owner.lock();
        if (!view || view->_timedOut) return;
        view->_timedLoad = 0;
        if (auto f = view->didFailLoad) f(reason);
    }
    void titleChanged(const std::string& title) override {
        auto view = owner.lock();
        if (!view) return;
        view->_title = title;
        if (auto f = view->titleChanged) f(title);
    }
    void scriptMessage(const std::string& name, const std::string& json) override {
        auto view = owner.lock();
        if (!view) return;
        for (const auto& [known, handler] : view->_handlers)
            if (known == name && handler) {
                const auto call = handler;
                call(json);
                return;
            }
    }
    void closeRequested() override {
        if (auto view = owner.lock())
            if (auto f = view->didClose) f();
    }
};

namespace {

struct EngineState {
    bool tried = false;
    WebEngine* module = nullptr;
    WebEngine* engine = nullptr;
    std::string reason;
    size_t live = 0;
    // Pages of closed views, ended at the next pump.
    std::vector<std::pair<std::unique_ptr<WebPage>, std::shared_ptr<WebPageEvents>>> closed;
};

// Kept past the end of the process's static objects: pages still open then must not reach into the toolkit
// while it is being torn down.
EngineState& engineState() {
    static EngineState* state = new EngineState();
    return *state;
}

WebEngine* engine() {
    EngineState& s = engineState();
    if (s.engine) return s.engine;
    if (!s.tried) {
        s.tried = true;
        const char* configured = std::getenv("TALVIK_WEBVIEW_MODULE");
        // A moved or installed program finds the module beside it; the build's own path comes last.
        const std::string built = TALVIK_WEBVIEW_MODULE;
        const std::string file = configured && *configured
                                     ? configured
                                     : SharedLibrary::findModule(built.substr(built.rfind('/') + 1), built);
        std::string error;
        void* module = SharedLibrary::open(file.c_str(), &error);
        void* entry = module ? SharedLibrary::symbol(module, "talvik_web_engine", &error) : nullptr;
        if (entry) s.module = reinterpret_cast<WebEngineEntry>(entry)();
        if (!s.module) {
            s.reason = "web view engine not found: " + error;
            log("%s", s.reason.c_str());
        }
    }
    if (!s.module) return nullptr;
    std::string reason;
    if (!s.module->start(&reason)) {
        if (reason != s.reason) log("web view: %s", reason.c_str());
        s.reason = reason;
        return nullptr;
    }
    s.engine = s.module;
    return s.engine;
}

char s_pumpTarget;
constexpr const char* kPumpKey = "viewkit.webview.pump";

// The engine's events are taken every frame while pages live.
void ensurePumping() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler || scheduler->isScheduled(kPumpKey, &s_pumpTarget)) return;
    scheduler->schedule([](float) { UIWebView::pumpEngine(0); }, &s_pumpTarget, 0, Scheduler::REPEAT_FOREVER, 0, false,
                        kPumpKey);
}

} // namespace

UIWebView::UIWebView(const Rect& frame) : UIView(frame), _events(std::make_shared<Events>()) {
    setBackgroundColor(UIColor::white());
    setClipsToBounds(true);
}

UIWebView::~UIWebView() {
    if (_page) {
        engineState().closed.emplace_back(std::move(_page), _events);
        --engineState().live;
    }
    if (_sprite) _sprite->release();
    if (_texture) _texture->release();
}

bool UIWebView::isLoadableURL(const std::string& url) {
    size_t rest = 0;
    if (url.compare(0, 7, "http://") == 0)
        rest = 7;
    else if (url.compare(0, 8, "https://") == 0)
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool UIWebView::engineAvailable(std::string* reason) {
    const bool ok = engine() != nullptr;
    if (!ok && reason) *reason = engineState().reason;
    return ok;
}

void UIWebView::pumpEngine(int waitMs) {
    EngineState& s = engineState();
    s.closed.clear();
    if (s.engine) s.engine->pump(waitMs);
    s.closed.clear();
}

size_t UIWebView::livePages() { return engineState().live; }

bool UIWebView::ensurePage() {
    if (_page) return true;
    WebEngine* e = engine();
    if (!e) return false;
    _events->owner = std::static_pointer_cast<UIWebView>(shared_from_this());
    _pageSize = frame().size;
    _page = e->createPage(_events.get(), saturatedInt(_pageSize.width), saturatedInt(_pageSize.height));
    if (!_page) return false;
    ++engineState().live;
    for (const auto& handler : _handlers) _page->addScriptMessageHandler(handler.first);
    ensurePumping();
    return true;
}

void UIWebView::failSoon(const std::string& reason) {
    std::weak_ptr<UIView> weak = shared_from_this();
    ViewAnimation::after(0, [weak, reason] {
        auto view = std::static_pointer_cast<UIWebView>(weak.lock());
        if (!view) return;
        if (auto f = view->didFailLoad) f(reason);
    });
}

void UIWebView::loadRequest(const URLRequest& request) {
    // A web address with a blank in it is no address to load, nor one for another program.
    const bool web = request.url.compare(0, 7, "http://") == 0 || request.url.compare(0, 8, "https://") == 0;
    if (web && !isWellFormedAddress(request.url)) {
        failSoon("malformed address");
        return;
    }
    if (!isLoadableURL(request.url)) {
        // Asked of the delegate as any load is; an address of another scheme goes to the opener.
        if (shouldStartLoad && !std::function<bool(const std::string&, WebNavigationType)>(shouldStartLoad)(
                                   request.url, WebNavigationType::Other))
            return;
        if (auto open = openExternally) open(request.url);
        return;
    }
    if (!ensurePage()) {
        failSoon(engineState().reason);
        return;
    }
    const uint64_t load = ++_loads;
    _timedLoad = request.timeoutSeconds > 0 ? load : 0;
    _timedOut = false;
    _page->load(request.url, request.headers);
    if (request.timeoutSeconds <= 0) return;
    std::weak_ptr<UIView> weak = shared_from_this();
    ViewAnimation::after(static_cast<float>(request.timeoutSeconds), [weak, load] {
        auto view = std::static_pointer_cast<UIWebView>(weak.lock());
        if (!view || view->_timedLoad != load) return;
        view->_timedLoad = 0;
        view->_timedOut = true;
        view->stopLoading();
        if (auto f = view->didFailLoad) f("timed out");
    });
}

bool UIWebView::isWellFormedAddress(const std::string& url) {
    for (const unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (!ensurePage()) {
        failSoon(engineState().reason);
        return;
    }
    _page->loadHTML(html, isLoadableURL(baseURL) ? baseURL : std::string("about:blank"));
}

bool UIWebView::canGoBack() const { return _page && _page->canGoBack(); }
void UIWebView::goBack() {
    if (_page) _page->goBack();
}
void UIWebView::reload() {
    if (_page) _page->reload();
}
void UIWebView::stopLoading() {
    if (_page) _page->stop();
}
bool UIWebView::isLoading() const { return _page && _page->isLoading(); }
std::string UIWebView::currentURL() const { return _page ? _page->currentURL() : std::string(); }

void UIWebView::evaluateJavaScript(const std::string& script, std::function<void(bool, const std::string&)> done) {
    if (!_page) {
        if (done) ViewAnimation::after(0, [done] { done(false, std::string()); });
        return;
    }
    std::weak_ptr<UIView> weak = shared_from_this();
    _page->evaluate(script, [weak, done](bool ok, const std::string& result) {
        if (done && weak.lock()) done(ok, result);
    });
}

void UIWebView::addScriptMessageHandler(const std::string& name, std::function<void(const std::string&)> handler) {
    for (auto& known : _handlers)
        if (known.first == name) {
            known.second = std::move(handler);
            return;
        }
    _handlers.emplace_back(name, std::move(handler));
    if (_page) _page->addScriptMessageHandler(name);
}

void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    if (_page && !(frame().size.width == _pageSize.width && frame().size.height == _pageSize.height)) {
        _pageSize = frame().size;
        _page->resize(saturatedInt(_pageSize.width), saturatedInt(_pageSize.height));
    }
}

bool UIWebView::pagePicture(std::vector<uint8_t>& rgba, int& width, int& height) const {
    return _page && _page->picture(rgba, width, height);
}

void UIWebView::updatePicture() {
    if (!_page || (_sprite && _page->pictureGeneration() == _shownGeneration)) return;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!_page->picture(rgba, w, h)) return;
    _shownGeneration = _page->pictureGeneration();
    if (_texture && _texture->getPixelsWide() == w && _texture->getPixelsHigh() == h) {
        _texture->updateWithData(rgba.data(), 0, 0, w, h);
        return;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithData(rgba.data(), static_cast<ssize_t>(rgba.size()), Texture2D::PixelFormat::RGBA8888, w, h,
                               Size(static_cast<float>(w), static_cast<float>(h)))) {
        texture->release();
        return;
    }
    Sprite* sprite = Sprite::createWithTexture(texture);
    if (!sprite) {
        texture->release();
        return;
    }
    sprite->retain();
    if (_sprite) _sprite->release();
    if (_texture) _texture->release();
    _sprite = sprite;
    _texture = texture;
}

void UIWebView::drawContent(ViewPainter& painter, const Rect& rect, float alpha) {
    UIView::drawContent(painter, rect, alpha);
    updatePicture();
    if (_sprite) painter.drawSprite(_sprite, rect, alpha);
}

} // namespace viewkit
} // namespace talvik2d
