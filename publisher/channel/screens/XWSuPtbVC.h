#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITextField.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// Buying platform coins: a preset or typed amount, app pay or web pay, and the balance asked again after.
class XWSuPtbVC : public XWBaseVC {
public:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    // Laid out once the navigation placed the page, on the size it got.
    void viewDidAppear() override;
    // The parts across the page's width: one column, or two side by side on a page wider than high (the
    // account and the amounts on the left, the ways to pay and the pay button on the right).
    void layoutPage();
    void doSelectedPriceBtn(viewkit::UIButton* button);
    void payTypeBtnClick(viewkit::UIButton* button);
    void textFieldDidBeginEditing();
    void doPay();
    void paySuccess();
    // A typed amount as the yuan text sent ("12" -> "12.0"); none when it is not digits with at most
    // one decimal place.
    static std::optional<std::string> typedAmount(const std::string& text);

    ValueMap dataDic;
    std::function<void(const std::string& balance)> doRefreshBlock;
    const std::vector<std::string> pricesArr{"10", "30", "50", "100", "500", "1000"};
    std::string money;
    std::shared_ptr<viewkit::UIButton> priceBtn, nowBtn, alipayBtn, wxBtn, payBtn;
    std::shared_ptr<viewkit::UIImageView> iconView, alipayIcon, wxIcon;
    std::shared_ptr<viewkit::UILabel> nameL, ptbL;
    std::shared_ptr<viewkit::UITextField> priceF;
    std::shared_ptr<viewkit::UIView> aliView, wxView, moneyView, priceView;
    bool isLayout = false;
    int balanceRequests = 0;
};

} // namespace publisher
} // namespace talvik2d
