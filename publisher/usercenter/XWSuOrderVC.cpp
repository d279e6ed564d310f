#include "publisher/usercenter/XWSuOrderVC.h"

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

XWSuOrderModel XWSuOrderModel::fromReply(const Value& record) {
    XWSuOrderModel model;
    model.gid = integerOf(member(record, "id"));
    model.pic1 = shownText(record, "pic1");
    model.welfare = shownText(record, "welfare");
    model.booking = shownText(record, "booking");
    model.box_discount = shownText(record, "box_discount");
    model.downloadnum = integerOf(member(record, "downloadnum"));
    model.gamesize = shownText(record, "gamesize");
    model.gamename = shownText(record, "gamename");
    if (const ValueVector* tags = listOf(record, "fuli"))
        for (const Value& tag : *tags)
            if (tag.getType() == Value::Type::STRING) model.fuli.push_back(tag.asString());
    return model;
}

XWSuOrderCell::XWSuOrderCell() : UITableViewCell(kIdentifier) {
    iconView = UIImageView::make(Rect(15, 15, 60, 60));
    iconView->setCornerRadius(10);
    iconView->setClipsToBounds(true);
    nameL = UILabel::make();
    nameL->setFont(UIFont::boldSystem(15));
    nameL->setTextColor(colorWithHexString("#333333"));
    showL = UILabel::make();
    showL->setFont(UIFont::system(12));
    showL->setTextColor(colorWithHexString("#999999"));
    tagL = UILabel::make();
    tagL->setFont(UIFont::system(11));
    tagL->setTextColor(UIColor::white());
    tagL->setBackgroundColor(colorWithHexString("#FF6B3D"));
    for (const ViewPtr& v : std::vector<ViewPtr>{iconView, nameL, showL, tagL}) addSubview(v);
    for (int i = 0; i < 3; ++i) {
        auto tag = UILabel::make();
        tag->setTag(kFirstTagLabel + i);
        tag->setFont(UIFont::system(10));
        tag->setTextColor(colorWithHexString("#4988FD"));
        tag->setBorderWidth(0.5f);
        tag->setBorderColor(colorWithHexString("#4988FD"));
        tag->setCornerRadius(3);
        addSubview(tag);
    }
}

void XWSuOrderCell::layoutSubviews() {
    const float w = bounds().size.width;
    nameL->setFrame(Rect(85, 14, w - 85 - 80, 20));
    showL->setFrame(Rect(85, 38, w - 100, 16));
    float x = 85;
    for (int i = 0; i < 3; ++i) {
        auto tag = std::static_pointer_cast<UILabel>(viewWithTag(kFirstTagLabel + i));
        const float tw = measureText(tag->text(), tag->font()).width;
        tag->setFrame(Rect(x, 60, tw, 16));
        x += tw + 6;
    }
    if (!tagL->hidden()) {
        const float tw = measureText(tagL->text(), tagL->font()).width;
        tagL->setFrame(Rect(w - tw, 0, tw, 18));
    }
}

void XWSuOrderCell::setModel(const XWSuOrderModel& value) {
    model = value;
    setGameIconWithUrlStr(*iconView, model.pic1, "xw_tab_gamePlace.png");
    nameL->setText(model.gamename);
    showL->setText(model.welfare + " " + model.gamesize + " " + std::to_string(model.downloadnum) + "人在玩");
    for (size_t i = 0; i < 3; ++i) {
        auto tag = std::static_pointer_cast<UILabel>(viewWithTag(kFirstTagLabel + static_cast<int>(i)));
        const bool shown = model.fuli.size() > i;
        tag->setHidden(!shown);
        tag->setText(shown ? " " + model.fuli[i] + " " : std::string());
    }
    if (!model.box_discount.empty()) {
        tagL->setHidden(false);
        tagL->setText("  " + model.box_discount + "  ");
        layoutSubviews();
        publisher::setCornerRadius(*tagL, 7, 2 | 4);
    } else {
        tagL->setHidden(true);
        tagL->setText("");
    }
}

void XWSuOrderVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    setNavTitle(_mine ? "我的预约" : "游戏预约");
    if (!_mine) rightBarItem = navBtn();
    placeTable();
    setUpList<XWSuOrderCell>(90);
}

void XWSuOrderVC::viewWillAppear() {
    XWRefreshViewController::viewWillAppear();
    placeTable();
}

void XWSuOrderVC::placeTable() {
    // The navigation puts the page under its bar already; the list fills the rest.
    tableView()->setFrame(view()->bounds());
}

std::shared_ptr<UIButton> XWSuOrderVC::navBtn() {
    if (_navBtn) return _navBtn;
    _navBtn = UIButton::make(Rect(0, 0, 80, 25));
    _navBtn->setTitle("我的预约");
    _navBtn->setTitleFont(UIFont::boldSystem(14));
    _navBtn->setTitleColor(colorWithHexString("#333333"));
    _navBtn->setBackgroundColor(UIColor::clear());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _navBtn->onTap = [weak](UIButton*) {
        if (auto page = std::static_pointer_cast<XWSuOrderVC>(weak.lock())) page->goToMyOrderVc();
    };
    return _navBtn;
}

void XWSuOrderVC::goToMyOrderVc() { pushPage(*this, std::make_shared<XWSuMyOrderVC>()); }

ValueMap XWSuOrderVC::parameters(int pagecode) const {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    fields["type"] = Value("ios");
    putText(fields, "cpsId", state->chanelid());
    fields["pagecode"] = Value(pagecode);
    return fields;
}

void XWSuOrderVC::tableViewDidTriggerHeaderRefresh() {
    loadTopLevelLists(*this, &XWSuOrderVC::models, path(), true, [this](int pagecode) { return parameters(pagecode); });
}

void XWSuOrderVC::tableViewDidTriggerFooterRefresh() {
    loadTopLevelLists(*this, &XWSuOrderVC::models, path(), false,
                      [this](int pagecode) { return parameters(pagecode); });
}

CellPtr XWSuOrderVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWSuOrderCell::kIdentifier);
    if (auto order = std::dynamic_pointer_cast<XWSuOrderCell>(cell)) order->setModel(models[static_cast<size_t>(row)]);
    return cell;
}

void XWSuOrderVC::didSelectRow(long row) {
    if (row < 0 || row >= numberOfRows()) return;
    // Every game is downloaded from the box application's page.
    openServerURL(ZezerOduz::sharedInstance()->iosWapBoxUrl.value_or(""));
}

} // namespace publisher
} // namespace talvik2d
