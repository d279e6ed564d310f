#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/linux/views/UIWebView.h"
#include "publisher/channel/screens/XWBaseVC.h"

namespace talvik2d {
namespace publisher {

// What the page asks its web view to load.
struct WebPayRequest {
    std::string url;
    std::string method = "GET";
    double timeoutSeconds = 0; // 0: the default
    std::vector<std::string> headers;
};

// The web pay page: loads the platform's pay address and reports back to its opener when the player
// returns to the game or presses back; whether the payment went through is the opener's question.
class XWWebPayVC : public XWBaseVC {
public:
    XWWebPayVC();
    ~XWWebPayVC() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void popAction() override;
    bool shouldAutorotate() const override { return false; }
    void cancelBtnClick();
    // The request the page makes of its address (also what it loaded).
    WebPayRequest makeRequest() const;
    // Escapes the characters an address may not hold, UTF-8 bytes as %XY.
    static std::string escapeAddress(const std::string& url);
    // Every navigation of the pay page is allowed: leaving for the pay app is the page's own business (the
    // web view still loads only http and https and hands other schemes to the opener).
    bool shouldStartLoad(const std::string& url) const;
    // The web view, made on first use over the page.
    std::shared_ptr<viewkit::UIWebView> webView();
    // Watches the page's loads (true: finished, false: failed).
    std::function<void(bool finished)> loadObserver;

    std::string url;
    std::string navTitle;
    bool isGFWXH5 = false;
    // How long the WeChat pay address may take to load before it fails.
    static constexpr double kTimeoutSeconds = 60;
    double timeoutSeconds = kTimeoutSeconds;
    std::function<void(XWWebPayVC*)> webViewCallBack;
    WebPayRequest loaded;
    // The indicator: turns until the page has loaded, and on after a failure.
    std::shared_ptr<viewkit::UIView> avi;

private:
    std::shared_ptr<viewkit::UIWebView> _webView;
};

} // namespace publisher
} // namespace talvik2d
