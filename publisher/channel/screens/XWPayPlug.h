#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITableView.h"
#include "publisher/channel/ResultModels.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// A failed payment as the pay screens pass it on: a domain text, a code and the provider's memo.
struct PayError {
    std::string domain;
    long code = 0;
    std::string errorInfo;
};

// Runs an app payment through the provider and turns its result into a status text and an error.
class XWPayPlug {
public:
    using Block = std::function<void(unsigned payWay, const std::string& status, const std::optional<PayError>& error)>;

    static XWPayPlug* sharedInstance();
    void setPayWay(unsigned way) { payWay = way; }
    void setAlipayInfo(const AlipayInfo& info) { alipayInfo = info; }
    // Stores the callback; pay way 0 starts the provider's payment, any other does nothing.
    void doPay(const Block& callback);
    // The provider's result. The callback is taken at the first result: a second result URL of the same
    // payment reports nothing.
    void setAlipayResultDic(const ValueMap& result);
    void reset();

    unsigned payWay = 0;
    AlipayInfo alipayInfo;
    ValueMap alipayResultDic;
    Block block;

private:
    void Alipay();
};

// A pay way's row in the pay window.
class XWPayCell : public viewkit::UITableViewCell {
public:
    XWPayCell();
    void setDic(const ValueMap& dic);
    void setCellSelected(bool selected);
    // The image name of a pay-way code ("" for an unknown code).
    static std::string iconName(long code);

    ValueMap dic;
    std::shared_ptr<viewkit::UIImageView> iconView;
    std::shared_ptr<viewkit::UILabel> nameL, moneyL;
    std::shared_ptr<viewkit::UIButton> statusBtn;
    // The coin row's way to the recharge page, shown while the balance does not cover the price.
    std::shared_ptr<viewkit::UIButton> rechargeBtn;
    std::shared_ptr<viewkit::UIView> line;
    std::string iconImageName;
};

// The result notice after an outside payment: a status and two buttons that end the payment.
class XWPayNoticeView : public viewkit::UIView {
public:
    using Block = std::function<void(const std::optional<PayError>& error, const std::string& status)>;
    static std::shared_ptr<XWPayNoticeView> make();
    XWPayNoticeView();
    void doCancel();
    void doGo();

    std::optional<PayError> payError;
    std::string payStatus;
    std::shared_ptr<viewkit::UILabel> statusL;
    std::shared_ptr<viewkit::UIButton> cancelBtn, goBtn;
    Block goToGameBlock, goToApplyBlock;
};

} // namespace publisher
} // namespace talvik2d
