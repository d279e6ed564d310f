#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvik2d {
namespace viewkit {

// The browser engine behind the web view, kept in a module of its own (talvik_webview) that is opened the
// first time a page is shown, so a game without pages never loads the toolkit and its libraries. The
// module's types stay in it; this is all the view layer sees.

// How a load came about.
enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// What the engine tells its page; every call arrives on the thread that pumps the engine.
class WebPageEvents {
public:
    virtual ~WebPageEvents() = default;
    // Asked before each load of the page's own frame; false refuses it.
    virtual bool decideLoad(const std::string& url, WebNavigationType type) = 0;
    virtual void loadStarted() = 0;
    virtual void loadFinished() = 0;
    virtual void loadFailed(const std::string& url, const std::string& reason) = 0;
    virtual void titleChanged(const std::string& title) = 0;
    // A script's window.webkit.messageHandlers.NAME.postMessage(value): the value as JSON text.
    virtual void scriptMessage(const std::string& name, const std::string& json) = 0;
    // The page's script asked to close its window.
    virtual void closeRequested() = 0;
};

// One page of the engine, in an offscreen window of a size in pixels.
class WebPage {
public:
    virtual ~WebPage() = default;
    virtual void load(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers) = 0;
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool isLoading() const = 0;
    virtual std::string currentURL() const = 0;
    // Runs a script in the page; the result as text ("" and false when the script threw).
    virtual void evaluate(const std::string& script, std::function<void(bool ok, const std::string& result)> done) = 0;
    virtual void addScriptMessageHandler(const std::string& name) = 0;
    virtual void resize(int width, int height) = 0;
    // The page's picture as RGBA rows, top row first; false while nothing has been drawn.
    virtual bool picture(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    // Increases each time the picture changed.
    virtual uint64_t pictureGeneration() const = 0;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // False with the reason when the engine cannot run here (no display).
    virtual bool start(std::string* error) = 0;
    virtual std::unique_ptr<WebPage> createPage(WebPageEvents* events, int width, int height) = 0;
    // Dispatches what the engine's event loop has ready; with mayBlock, waits up to the milliseconds for one.
    virtual void pump(int waitMs) = 0;
};

// The module's one entry point (extern "C", so it is found by name).
using WebEngineEntry = WebEngine* (*)();

} // namespace viewkit
} // namespace talvik2d
