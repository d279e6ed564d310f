#include "publisher/usercenter/XWSuCouponVC.h"

#include <cstdlib>

#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const UIColor kCouponGrey = UIColor::rgb(51, 51, 51);

// The sub-account's id goes as a number when it is one.
void putNumberOrText(ValueMap& fields, const char* key, const std::optional<std::string>& text) {
    if (!text) return;
    char* end = nullptr;
    const long long n = std::strtoll(text->c_str(), &end, 10);
    if (!text->empty() && end && *end == '\0')
        fields[key] = Value(static_cast<double>(n));
    else
        fields[key] = Value(*text);
}

std::shared_ptr<UILabel> couponLabelIn(const ViewPtr& parent, float size, const UIColor& colour, bool bold = false) {
    auto l = UILabel::make();
    l->setFont(bold ? UIFont::boldSystem(size) : UIFont::system(size));
    l->setTextColor(colour);
    parent->addSubview(l);
    return l;
}
} // namespace

XWSuCouponModel XWSuCouponModel::fromReply(const Value& record) {
    XWSuCouponModel model;
    model.gamename = shownText(record, "gamename");
    model.time = shownText(record, "time");
    model.cid = integerOf(member(record, "cid"));
    model.coupon_money = shownText(record, "coupon_money");
    model.pay_money = shownText(record, "pay_money");
    model.is_get = shownText(record, "is_get");
    model.end_time = shownText(record, "end_time");
    return model;
}

bool XWSuCouponModel::isGot() const {
    const Value text(is_get);
    return booleanOf(&text);
}

XWSuCouponCell::XWSuCouponCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    bgPic = UIImageView::make();
    bgPic->setImage(sdkImageNamed("xw_su_couponCellBg.png"));
    addSubview(bgPic);
    moneyL = couponLabelIn(bgPic, 24, colorWithHexString("#FF5A36"), true);
    moneyL->setTextAlignment(TextAlignment::CENTER);
    manL = couponLabelIn(bgPic, 12, UIColor::rgb(153, 153, 153));
    showL = couponLabelIn(bgPic, 14, kCouponGrey, true);
    timeL = couponLabelIn(bgPic, 12, UIColor::rgb(153, 153, 153));
}

void XWSuCouponCell::layoutSubviews() {
    const Size s = bounds().size;
    bgPic->setFrame(Rect(15, 10, s.width - 30, s.height - 20));
    moneyL->setFrame(Rect(0, 12, 90, 34));
    manL->setFrame(Rect(0, 50, 90, 18));
    showL->setFrame(Rect(100, 14, s.width - 30 - 110, 22));
    timeL->setFrame(Rect(100, 50, s.width - 30 - 110, 18));
}

void XWSuCouponCell::setModel(const XWSuCouponModel& value) {
    model = value;
    moneyL->setText(model.coupon_money);
    manL->setText("满" + model.pay_money + "元可用");
    showL->setText("适用于《" + model.gamename + "》");
    timeL->setText(model.time);
}

void XWSuCouponVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    setNavTitle("抵扣券领取");
    auto container = UIView::make(Rect(0, 0, 80, 25));
    container->setBackgroundColor(UIColor::clear());
    container->addSubview(navBtn());
    rightBarItem = container;
    view()->setBackgroundColor(UIColor::rgb(245, 245, 245));
    tableView()->setBackgroundColor(UIColor::rgb(245, 245, 245));
    tableView()->registerCell(XWSuCouponCell::kIdentifier, [] { return std::make_shared<XWSuCouponCell>(); });
    // The bands above and below the list: the box application's way in, and the claim-all button.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWSuCouponVC>(weak.lock()); };
    topBand = UIView::make();
    topBand->setBackgroundColor(colorWithHexString("#6036E7"));
    auto heading = couponLabelIn(topBand, 16, UIColor::white(), true);
    heading->setFrame(Rect(16, 6, 260, 24));
    heading->setText("领取抵扣券，充值更优惠");
    boxBtn = UIButton::make(Rect(16, 34, 120, 28));
    boxBtn->setTitle("下载游戏盒子");
    boxBtn->setTitleFont(UIFont::system(13));
    boxBtn->setTitleColor(colorWithHexString("#6036E7"));
    boxBtn->setBackgroundColor(UIColor::white());
    boxBtn->setCornerRadius(14);
    boxBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->goToBox();
    };
    topBand->addSubview(boxBtn);
    bottomBand = UIView::make();
    bottomBand->setBackgroundColor(UIColor::white());
    allBtn = UIButton::make();
    allBtn->setTitle("一键领取");
    allBtn->setTitleFont(UIFont::boldSystem(16));
    allBtn->setTitleColor(UIColor::white());
    allBtn->setBackgroundColor(colorWithHexString("#6036E7"));
    allBtn->setCornerRadius(20);
    allBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->getAllCoupons();
    };
    bottomBand->addSubview(allBtn);
    view()->addSubview(topBand);
    view()->addSubview(bottomBand);
    placeViews();
    tableViewDidTriggerHeaderRefresh();
}

void XWSuCouponVC::viewWillAppear() {
    XWRefreshViewController::viewWillAppear();
    placeViews();
}

void XWSuCouponVC::viewDidAppear() {
    // The base gives the list the whole page again; this page's list shares it with its bands.
    XWRefreshViewController::viewDidAppear();
    placeViews();
}

void XWSuCouponVC::placeViews() {
    // The list's band is measured from the screen's top and bottom; the page starts under the bar.
    const bool inset = UIScreen::mainScreen()->bottomSafeAreaInset() > 0;
    const float bar = inset ? 88 : 64;
    const float top = (inset ? 155 : 131) - bar, bottom = inset ? 106 : 72;
    const Rect b = view()->bounds();
    topBand->setFrame(Rect(0, 0, b.size.width, top));
    tableView()->setFrame(Rect(0, top, b.size.width, std::max(0.0f, b.size.height - top - bottom)));
    bottomBand->setFrame(Rect(0, b.size.height - bottom, b.size.width, bottom));
    allBtn->setFrame(Rect(30, 16, b.size.width - 60, 40));
}

std::shared_ptr<UIButton> XWSuCouponVC::navBtn() {
    if (_navBtn) return _navBtn;
    _navBtn = UIButton::make(Rect(0, 0, 80, 25));
    _navBtn->setTitle("我的抵扣券");
    _navBtn->setTitleFont(UIFont::system(14));
    _navBtn->setTitleColor(kCouponGrey);
    _navBtn->setBackgroundColor(UIColor::clear());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _navBtn->onTap = [weak](UIButton*) {
        if (auto page = std::static_pointer_cast<XWSuCouponVC>(weak.lock())) page->goToMyCouponVC();
    };
    return _navBtn;
}

void XWSuCouponVC::tableViewDidTriggerHeaderRefresh() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    fields["type"] = Value("ios");
    putText(fields, "cpsId", state->chanelid());
    putText(fields, "gid", state->gameID());
    putNumberOrText(fields, "xiaohao_id", state->xiaohao_id);
    loadFirstPage("Sdkdetailxiao/couponlists", fields, [](XWRefreshViewController& base, const Value& reply) {
        auto& page = static_cast<XWSuCouponVC&>(base);
        if (integerOf(member(reply, "a")) != 1) {
            ZVNMessage::showMessage(replyText(&reply, "b"), page.view());
            return false;
        }
        page.models.clear();
        if (const Value* c = member(reply, "c"))
            if (const ValueVector* list = listOf(*c, "data"))
                for (const Value& record : *list) page.models.push_back(XWSuCouponModel::fromReply(record));
        // One page holds everything.
        page.page = 1;
        page.totalPage = 1;
        page.setShowRefreshFooter(true);
        return true;
    });
}

float XWSuCouponVC::heightForRow(long row) {
    if (row < 0 || row >= numberOfRows()) return 0;
    return models[static_cast<size_t>(row)].isGot() ? 0 : 110;
}

CellPtr XWSuCouponVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWSuCouponCell::kIdentifier);
    auto coupon = std::dynamic_pointer_cast<XWSuCouponCell>(cell);
    if (!coupon) return cell;
    const XWSuCouponModel& model = models[static_cast<size_t>(row)];
    coupon->setHidden(model.isGot());
    if (!model.isGot()) coupon->setModel(model);
    return cell;
}

void XWSuCouponVC::didSelectRow(long row) {
    if (row < 0 || row >= numberOfRows() || models[static_cast<size_t>(row)].isGot()) return;
    ZezerOduz* state = ZezerOduz::sharedInstance();
    const int64_t cid = models[static_cast<size_t>(row)].cid;
    ValueMap fields;
    fields["cid"] = Value(std::to_string(cid));
    putText(fields, "username", state->userName());
    putNumberOrText(fields, "xiaohao_id", state->xiaohao_id);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Sdkdetailxiao/getcoupon", fields,
        [weak, cid](const Value* reply) {
            auto page = std::static_pointer_cast<XWSuCouponVC>(weak.lock());
            if (!page) return;
            if (replyStatus(reply, "a") != 1) {
                ZVNMessage::showMessage(replyText(reply, "b"), page->view());
                return;
            }
            ZVNMessage::showMessage(std::string("领取成功"), page->view());
            // The coupon's row now, if a claim of all has not emptied the list meanwhile.
            for (size_t i = 0; i < page->models.size(); ++i)
                if (page->models[i].cid == cid) {
                    page->models[i].is_get = "1";
                    page->tableView()->reloadData();
                    return;
                }
        },
        [weak](const std::string&) {
            if (auto page = weak.lock()) ZVNMessage::showMessage(std::string("服务器错误"), page->view());
        });
}

void XWSuCouponVC::getAllCoupons() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "gid", state->gameID());
    putText(fields, "username", state->userName());
    putNumberOrText(fields, "xiaohao_id", state->xiaohao_id);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Sdkdetailxiao/getcouponall", fields,
        [weak](const Value* reply) {
            auto page = std::static_pointer_cast<XWSuCouponVC>(weak.lock());
            if (!page) return;
            if (replyStatus(reply, "a") != 1) {
                ZVNMessage::showMessage(replyText(reply, "b"), page->view());
                return;
            }
            ZVNMessage::showMessage(std::string("领取成功"), page->view());
            page->models.clear();
            page->tableView()->reloadData();
        },
        [weak](const std::string&) {
            if (auto page = weak.lock()) ZVNMessage::showMessage(std::string("服务器错误"), page->view());
        });
}

void XWSuCouponVC::goToBox() { openServerURL(ZezerOduz::sharedInstance()->iosWapBoxUrl.value_or("")); }

void XWSuCouponVC::goToMyCouponVC() { pushPage(*this, std::make_shared<XWSuMyCouponVC>()); }

XWSuMyCouponCell::XWSuMyCouponCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    bgPic = UIImageView::make();
    addSubview(bgPic);
    moneyL = couponLabelIn(bgPic, 28, UIColor::white(), true);
    moneyL->setTextAlignment(TextAlignment::CENTER);
    manL = couponLabelIn(bgPic, 11, UIColor::white());
    manL->setTextAlignment(TextAlignment::CENTER);
    showL = couponLabelIn(bgPic, 15, kCouponGrey, true);
    nameL = couponLabelIn(bgPic, 12, UIColor::rgb(102, 102, 102));
    timeL = couponLabelIn(bgPic, 11, UIColor::rgb(153, 153, 153));
}

void XWSuMyCouponCell::layoutSubviews() {
    const Size s = bounds().size;
    bgPic->setFrame(Rect(15, 8, s.width - 30, s.height - 16));
    moneyL->setFrame(Rect(0, 14, 96, 34));
    manL->setFrame(Rect(0, 52, 96, 16));
    showL->setFrame(Rect(110, 10, s.width - 30 - 120, 22));
    nameL->setFrame(Rect(110, 36, s.width - 30 - 120, 18));
    timeL->setFrame(Rect(110, 58, s.width - 30 - 120, 16));
}

void XWSuMyCouponCell::setModel(const XWSuCouponModel& value) {
    model = value;
    money = getPriceAttribute("¥" + model.coupon_money, UIFont::system(20));
    moneyL->setText(money.text);
    manL->setText("满" + model.pay_money + "可用");
    showL->setText("满" + model.pay_money + "减" + model.coupon_money);
    nameL->setText(model.gamename + "可用");
    timeL->setText(model.end_time + "到期");
}

void XWSuMyCouponCell::setStatus(const std::string& value) {
    status = value;
    const Value text(value);
    bgName = integerOf(&text) == 1 ? "xw_tab_myCouponBg1.png" : "xw_tab_myCouponBg0.png";
    bgPic->setImage(sdkImageNamed(bgName));
}

void XWSuMyCouponVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    setNavTitle("我的抵扣券");
    status = "1";
    view()->addSubview(topView());
    tableView()->setBackgroundColor(UIColor::rgb(245, 245, 245));
    placeViews();
    setUpList<XWSuMyCouponCell>(100);
}

void XWSuMyCouponVC::viewWillAppear() {
    XWRefreshViewController::viewWillAppear();
    placeViews();
}

void XWSuMyCouponVC::viewDidAppear() {
    // The base gives the list the whole page again; this page's list shares it with its bands.
    XWRefreshViewController::viewDidAppear();
    placeViews();
}

void XWSuMyCouponVC::placeViews() {
    // The navigation puts the page under its bar: the tabs at its top, the list below them.
    const Rect b = view()->bounds();
    topView()->setFrame(Rect(0, 0, b.size.width, 45));
    const float third = b.size.width / 3;
    for (int i = 0; i < 3; ++i)
        if (ViewPtr button = topView()->viewWithTag(kFirstTab + i)) button->setFrame(Rect(third * i, 0, third, 45));
    if (auto bar = indicator.lock(); bar && nowBtn.lock())
        bar->setFrame(Rect(nowBtn.lock()->frame().origin.x + (third - 40) / 2, 42, 40, 3));
    tableView()->setFrame(Rect(0, 45, b.size.width, std::max(0.0f, b.size.height - 45)));
}

std::shared_ptr<UIView> XWSuMyCouponVC::topView() {
    if (_topView) return _topView;
    _topView = UIView::make(Rect(0, 0, view()->bounds().size.width, 45));
    _topView->setBackgroundColor(UIColor::white());
    const char* captions[] = {"可用", "已使用", "不可用"};
    std::weak_ptr<UIViewController> weak = weak_from_this();
    for (int i = 0; i < 3; ++i) {
        auto button = UIButton::make();
        button->setTag(kFirstTab + i);
        button->setTitle(captions[i]);
        button->setTitleColor(colorWithHexString("#959697"));
        button->setDisabledTitleColor(colorWithHexString("#4958A7"));
        button->setTitleFont(UIFont::system(15));
        button->setBackgroundColor(UIColor::clear());
        button->onTap = [weak](UIButton* b) {
            if (auto page = std::static_pointer_cast<XWSuMyCouponVC>(weak.lock())) page->btnClick(b);
        };
        _topView->addSubview(button);
        if (i == 0) {
            button->setEnabled(false);
            button->setTitleFont(UIFont::system(16));
            nowBtn = button;
        }
    }
    auto bar = UIView::make(Rect(0, 42, 40, 3));
    bar->setBackgroundColor(colorWithHexString("#4958A7"));
    _topView->addSubview(bar);
    indicator = bar;
    return _topView;
}

void XWSuMyCouponVC::btnClick(UIButton* button) {
    auto previous = nowBtn.lock();
    if (!button || button == previous.get()) return;
    const int index = button->tag() - kFirstTab;
    if (index < 0 || index >= static_cast<int>(statusArr.size())) return;
    button->setEnabled(false);
    if (previous) previous->setEnabled(true);
    auto tapped = std::static_pointer_cast<UIButton>(button->shared_from_this());
    std::weak_ptr<UIView> bar = indicator;
    ViewAnimation::animate(0.25f, 0, [tapped, previous, bar] {
        tapped->setTitleFont(UIFont::system(16));
        if (previous) previous->setTitleFont(UIFont::system(15));
        if (auto b = bar.lock()) {
            Rect f = b->frame();
            f.origin.x = tapped->frame().origin.x + (tapped->frame().size.width - f.size.width) / 2;
            b->setFrame(f);
        }
    });
    nowBtn = tapped;
    status = statusArr[static_cast<size_t>(index)];
    tableViewDidTriggerHeaderRefresh();
}

ValueMap XWSuMyCouponVC::parameters(int pagecode) const {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields = userCentreFields();
    fields["status"] = Value(status);
    putNumberOrText(fields, "xiaohao_id", state->xiaohao_id);
    fields["pagecode"] = Value(pagecode);
    return fields;
}

void XWSuMyCouponVC::tableViewDidTriggerHeaderRefresh() {
    loadTopLevelLists(*this, &XWSuMyCouponVC::models, "Sdkhomexiao/mycoupon", true,
                      [this](int pagecode) { return parameters(pagecode); });
}

void XWSuMyCouponVC::tableViewDidTriggerFooterRefresh() {
    loadTopLevelLists(*this, &XWSuMyCouponVC::models, "Sdkhomexiao/mycoupon", false,
                      [this](int pagecode) { return parameters(pagecode); });
}

CellPtr XWSuMyCouponVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWSuMyCouponCell::kIdentifier);
    if (auto coupon = std::dynamic_pointer_cast<XWSuMyCouponCell>(cell)) {
        coupon->setModel(models[static_cast<size_t>(row)]);
        coupon->setStatus(status);
    }
    return cell;
}

} // namespace publisher
} // namespace talvik2d
