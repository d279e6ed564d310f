#include "publisher/usercenter/XWCouponsVC.h"

#include "device/linux/views/UIWindow.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
std::string couponTextOf(const ValueMap& dic, const char* key) {
    const Value* v = member(dic, key);
    return v && v->getType() != Value::Type::NONE ? textForm(v) : std::string();
}
} // namespace

XWCouponsModel XWCouponsModel::initWithDictionary(const ValueMap& dic) {
    XWCouponsModel m;
    m.gamename = couponTextOf(dic, "gamename");
    m.cid = couponTextOf(dic, "cid");
    m.coupon_name = couponTextOf(dic, "coupon_name");
    m.pay_money = couponTextOf(dic, "pay_money");
    m.coupon_money = couponTextOf(dic, "coupon_money");
    m.av_time = couponTextOf(dic, "av_time");
    m.av = couponTextOf(dic, "av");
    m.gid = couponTextOf(dic, "gid");
    return m;
}

XWCouponsCell::XWCouponsCell() : UITableViewCell("XWCouponsCell") {
    setFrame(Rect(0, 0, 300, 100));
    setBackgroundColor(UIColor::clear());
    bgView = UIView::make(Rect(0, 5, 300, 90));
    bgView->setBackgroundColor(UIColor::white());
    bgView->setCornerRadius(5);
    bgView->setClipsToBounds(true);
    addSubview(bgView);
    couponsL = UILabel::make(Rect(10, 10, 80, 40));
    couponsL->setFont(UIFont::boldSystem(20));
    couponsL->setTextColor(colorWithHexString("#6137E7"));
    bgView->addSubview(couponsL);
    moneyL = UILabel::make(Rect(10, 50, 80, 30));
    moneyL->setFont(UIFont::system(11));
    bgView->addSubview(moneyL);
    nameL = UILabel::make(Rect(95, 10, 130, 25));
    nameL->setFont(UIFont::boldSystem(14));
    bgView->addSubview(nameL);
    showL = UILabel::make(Rect(95, 35, 130, 20));
    showL->setFont(UIFont::system(11));
    bgView->addSubview(showL);
    timeL = UILabel::make(Rect(95, 55, 130, 25));
    timeL->setFont(UIFont::system(11));
    timeL->setTextColor(colorWithHexString("#969696"));
    bgView->addSubview(timeL);
    btn = UIButton::make(Rect(230, 28, 60, 34));
    btn->setTitle("使用");
    btn->setCornerRadius(5);
    btn->setClipsToBounds(true);
    bgView->addSubview(btn);
}

void XWCouponsCell::setModel(const XWCouponsModel& value) {
    model = value;
    const bool usable = model.av == "1";
    btn->setEnabled(usable);
    btn->setBackgroundColor(usable ? UIColor::rgb(48, 146, 246) : UIColor::rgb(170, 170, 170));
    nameL->setText(model.coupon_name);
    couponsL->setText(model.coupon_money + "元");
    moneyL->setText("满" + model.pay_money + "元可用");
    timeL->setText("有效期:" + model.av_time);
    const Value gid(model.gid);
    showL->setText(integerOf(&gid) == 0 ? "通用券" : "专用券");
}

void XWCouponsCell::btnClick() {
    if (couponsBlock) couponsBlock(model);
}

void XWCouponsVC::loadView() {
    setView(UIView::make(UIScreen::mainScreen()->bounds()));
    view()->setBackgroundColor(UIColor::black(0.4f));
}

void XWCouponsVC::viewDidLoad() {
    const Rect screen = UIScreen::mainScreen()->bounds();
    left = screen.size.width > screen.size.height && UIScreen::mainScreen()->bottomSafeAreaInset() > 0 ? 40 : 10;
    couponsView = UIView::make(Rect(left, 20, 320, screen.size.height - 40));
    couponsView->setBackgroundColor(colorWithHexString("#F5F5F5"));
    couponsView->setCornerRadius(5);
    couponsView->setClipsToBounds(true);
    view()->addSubview(couponsView);
    std::weak_ptr<UIViewController> self = weak_from_this();
    auto cancel = UIButton::make(Rect(270, 0, 50, 36));
    cancel->setTitle("关闭");
    cancel->setTitleColor(colorWithHexString("#666666"));
    cancel->onTap = [self](UIButton*) {
        if (auto vc = std::static_pointer_cast<XWCouponsVC>(self.lock())) vc->doCancel();
    };
    couponsView->addSubview(cancel);
    auto box = UIButton::make(Rect(10, 0, 120, 36));
    box->setTitle("获取更多抵扣券");
    box->setTitleColor(colorWithHexString("#6137E7"));
    box->onTap = [self](UIButton*) {
        if (auto vc = std::static_pointer_cast<XWCouponsVC>(self.lock())) vc->goToGameBox();
    };
    couponsView->addSubview(box);
    tableView = UITableView::make(Rect(10, 36, 300, couponsView->frame().size.height - 36));
    tableView->setBackgroundColor(UIColor::clear());
    tableView->rowHeight = 100;
    tableView->registerCell("XWCouponsCell", [] { return std::make_shared<XWCouponsCell>(); });
    tableView->numberOfRows = [self] {
        auto vc = std::static_pointer_cast<XWCouponsVC>(self.lock());
        return vc ? static_cast<long>(vc->dataSource.size()) : 0L;
    };
    tableView->cellForRow = [self](UITableView* table, long row) -> CellPtr {
        auto vc = std::static_pointer_cast<XWCouponsVC>(self.lock());
        auto cell = std::static_pointer_cast<XWCouponsCell>(table->dequeueReusableCell("XWCouponsCell"));
        if (!vc || !cell || row < 0 || static_cast<size_t>(row) >= vc->dataSource.size()) return cell;
        cell->setModel(vc->dataSource[static_cast<size_t>(row)]);
        cell->couponsBlock = [self](const XWCouponsModel& model) {
            if (auto page = std::static_pointer_cast<XWCouponsVC>(self.lock())) page->choose(model);
        };
        std::weak_ptr<XWCouponsCell> weakCell = cell;
        cell->btn->onTap = [weakCell](UIButton*) {
            if (auto c = weakCell.lock()) c->btnClick();
        };
        return cell;
    };
    couponsView->addSubview(tableView);
    loadData();
}

void XWCouponsVC::choose(const XWCouponsModel& model) {
    if (!couponsBlock) return;
    const auto block = couponsBlock;
    const auto keep = shared_from_this();
    block(model);
    dismissViewController();
}

void XWCouponsVC::loadData() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "z", state->userName());
    putText(p, "b", state->appID());
    putText(p, "e", state->gameID());
    putText(p, "f", state->chanelid());
    p["mm"] = Value(money);
    putText(p, "xiaohao_id", state->xiaohao_id);
    std::weak_ptr<UIViewController> self = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kPayCoupons), p,
        [self](const Value* reply) {
            auto vc = std::static_pointer_cast<XWCouponsVC>(self.lock());
            if (!vc || replyStatus(reply, "code") != 1) return;
            const Value* data = member(*reply, "data");
            if (!data || data->getType() != Value::Type::VECTOR) return;
            for (const Value& entry : data->asValueVector()) {
                if (entry.getType() == Value::Type::MAP)
                    vc->dataSource.push_back(XWCouponsModel::initWithDictionary(entry.asValueMap()));
            }
            vc->tableView->reloadData();
        },
        nullptr);
}

void XWCouponsVC::doCancel() { dismissViewController(); }

void XWCouponsVC::goToGameBox() {
    const auto keep = shared_from_this();
    if (const auto& box = ZezerOduz::sharedInstance()->iosWapBoxUrl) openServerURL(*box);
    dismissViewController();
}

} // namespace publisher
} // namespace talvik2d
