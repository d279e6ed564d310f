#pragma once

#include <optional>

#include "device/linux/views/UIWebView.h"
#include "publisher/channel/ResultModels.h"
#include "publisher/channel/screens/FormKit.h"

namespace talvik2d {
namespace publisher {

// The identity check: legal name and identity-card number. A compulsory check has no close button.
class XWLoginRzView : public formkit::FormPage {
public:
    static std::shared_ptr<XWLoginRzView> make();
    XWLoginRzView();
    void awakeFromNib();
    void setLoginData(const std::shared_ptr<LoginResult>& data);
    bool isOK();
    void doCommit();
    void doClose();
    void showDetail();
    void doReceive();

    std::shared_ptr<viewkit::UITextField> nameF, codeF;
    std::shared_ptr<viewkit::UIButton> closeBtn, commitBtn, detailBtn, receiveBtn;
    // The commit button's left margin (the layout constraint).
    float rzBtnLeft = 157.5f;
    std::shared_ptr<LoginResult> loginData;
    std::function<void()> rzBlock;
    std::function<void()> goToDetail;
    // Set by an owner that shows the reward page itself (the user centre), given the box page's address;
    // without it the address opens outside the application.
    std::function<void(const std::string& url)> receiveBlock;
    bool isShowCover = false;

private:
    void leave();
};

// A small page with a title, a back button, a button that opens the page outside the application, and the
// page in a web view under the title.
class XWLoginWebView : public viewkit::UIView {
public:
    static std::shared_ptr<XWLoginWebView> make();
    XWLoginWebView();
    void setName(const std::string& name);
    void setUrl(const std::string& url);
    void setIsShowMore(bool show);
    void goBack();
    void doMoreBtnClick();
    const std::string& url() const { return _url; }

    std::shared_ptr<viewkit::UILabel> titleL;
    std::shared_ptr<viewkit::UIButton> backBtn, moreBtn;
    std::shared_ptr<viewkit::UIWebView> webView;

private:
    std::string _url;
};

} // namespace publisher
} // namespace talvik2d
