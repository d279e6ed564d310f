#pragma once

#include "device/linux/views/UIWebView.h"
#include "publisher/channel/screens/XWBaseVC.h"

namespace talvik2d {
namespace publisher {

// A platform page in a web view under the navigation bar. Back walks the page's history first, then pops
// the page (pushed) or closes the user centre (a tab's root). Box links ("dorvex://rw...") open the box
// address outside and do not navigate; other schemes go to the opener, which takes only the box scheme.
class XWSuWebVC : public XWBaseVC {
public:
    static constexpr const char* kBoxLinkPrefix = "dorvex://rw";

    void viewDidLoad() override;
    void viewWillAppear() override;
    void popAction() override { goBack(); }
    void goBack();
    void goToSafari();
    // The load rule: false for a box link, which opens the box address instead.
    bool shouldStartLoad(const std::string& url);

    std::string name;
    std::string url;
    bool isShowSuperVc = false;
    bool isShowMore = false;
    std::shared_ptr<viewkit::UIWebView> webView;
    std::shared_ptr<viewkit::UIButton> moreBtn;
    // Each finished or failed load, in order (true: finished); the page keeps nothing else of them.
    std::function<void(bool finished)> loadObserver;
};

} // namespace publisher
} // namespace talvik2d
