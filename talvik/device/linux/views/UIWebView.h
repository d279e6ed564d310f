#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/linux/views/UIView.h"
#include "device/linux/views/WebEngine.h"

namespace talvik2d {
class Sprite;
class Texture2D;
namespace viewkit {

// A request for a page: its address and the headers sent with it (a Referer, say).
struct URLRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // Seconds the load may take before it fails as timed out (virtual seconds on the scheduler); 0: no limit.
    double timeoutSeconds = 0;
};

// A web page shown in the view's frame: the engine draws it offscreen and the view shows its picture. Only
// http and https addresses load; any other scheme is refused and handed to openExternally (none: dropped).
// The delegate's callbacks run on the engine thread, from the frame loop, which pumps the engine. Without
// a display, or without the engine's module, every load fails through didFailLoad on the next frame.
class UIWebView : public UIView {
public:
    static std::shared_ptr<UIWebView> make(const Rect& frame = Rect()) { return std::make_shared<UIWebView>(frame); }
    explicit UIWebView(const Rect& frame = Rect());
    ~UIWebView() override;

    void loadRequest(const URLRequest& request);
    // The HTML as a page of the base address (http or https).
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    bool canGoBack() const;
    void goBack();
    void reload();
    void stopLoading();
    bool isLoading() const;
    // The page's title and address as last reported.
    const std::string& title() const { return _title; }
    std::string currentURL() const;
    void evaluateJavaScript(const std::string& script,
                            std::function<void(bool ok, const std::string& result)> done = nullptr);
    // Scripts of the page post to window.webkit.messageHandlers.NAME.postMessage(value); the handler gets the
    // value as JSON text.
    void addScriptMessageHandler(const std::string& name, std::function<void(const std::string& json)> handler);

    // The delegate: asked before each load (false refuses it), told of starts, ends and failures.
    std::function<bool(const std::string& url, WebNavigationType type)> shouldStartLoad;
    std::function<void()> didStartLoad;
    std::function<void()> didFinishLoad;
    std::function<void(const std::string& reason)> didFailLoad;
    std::function<void(const std::string& title)> titleChanged;
    // The page's script called window.close().
    std::function<void()> didClose;
    // Addresses of other schemes that a page or a caller asked to load.
    std::function<void(const std::string& url)> openExternally;

    // Whether an address may load in a web view (http or https, a host given).
    static bool isLoadableURL(const std::string& url);
    // Whether the address holds no blank or control character, which no address may hold as it stands: the
    // engine would drop such a load without a word, so it fails instead.
    static bool isWellFormedAddress(const std::string& url);
    // Whether the engine runs here (its module opened and a display found); the reason when not.
    static bool engineAvailable(std::string* reason = nullptr);
    // Runs what the engine has ready, waiting up to the milliseconds for it (the frame loop passes 0).
    static void pumpEngine(int waitMs = 0);
    // Pages alive now (a closed page's engine side ends at the next pump).
    static size_t livePages();
    // Whether the picture shown is the page's (something was drawn).
    bool hasPicture() const { return _sprite != nullptr; }
    // The page's picture as the engine drew it (RGBA rows, top first); false while there is none.
    bool pagePicture(std::vector<uint8_t>& rgba, int& width, int& height) const;

    void layoutSubviews() override;
    void drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha) override;

private:
    class Events;
    friend class Events;
    bool ensurePage();
    void failSoon(const std::string& reason);
    void updatePicture();

    std::shared_ptr<Events> _events;
    std::unique_ptr<WebPage> _page;
    std::string _title;
    // The load whose time limit runs (0: none), and whether it timed out: the engine's own ending of the
    // stopped load is not passed on, until another load starts.
    uint64_t _loads = 0, _timedLoad = 0;
    bool _timedOut = false;
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> _handlers;
    Sprite* _sprite = nullptr;
    Texture2D* _texture = nullptr;
    uint64_t _shownGeneration = 0;
    Size _pageSize;
};

} // namespace viewkit
} // namespace talvik2d
