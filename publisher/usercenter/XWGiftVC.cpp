#include "publisher/usercenter/XWGiftVC.h"

#include "device/linux/views/UIPasteboard.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const char* const kPurple = "#6137E7";
const char* const kKinds[] = {"全部礼包", "充值礼包", "活动礼包"};

void markKind(UIButton& button, bool selected) {
    button.setSelected(selected);
    button.setBackgroundColor(selected ? colorWithHexString(kPurple) : UIColor::clear());
}
} // namespace

XWGiftCell::XWGiftCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    nameL = UILabel::make();
    nameL->setFont(UIFont::boldSystem(15));
    nameL->setTextColor(UIColor::rgb(51, 51, 51));
    showL = UILabel::make();
    showL->setFont(UIFont::system(13));
    showL->setTextColor(UIColor::rgb(102, 102, 102));
    showL->setNumberOfLines(2);
    timeL = UILabel::make();
    timeL->setFont(UIFont::system(12));
    timeL->setTextColor(UIColor::rgb(153, 153, 153));
    btn = UIButton::make();
    btn->setTitleFont(UIFont::system(14));
    btn->setTitleColor(UIColor::white());
    btn->setCornerRadius(14);
    // The button lives and dies with its cell.
    btn->onTap = [this](UIButton*) { doBtnClick(); };
    for (const ViewPtr& v : std::vector<ViewPtr>{nameL, showL, timeL, btn}) addSubview(v);
}

void XWGiftCell::layoutSubviews() {
    const float w = bounds().size.width;
    nameL->setFrame(Rect(15, 14, w - 120, 22));
    showL->setFrame(Rect(15, 42, w - 120, 40));
    timeL->setFrame(Rect(15, 88, w - 120, 18));
    btn->setFrame(Rect(w - 90, 46, 70, 28));
}

bool XWGiftCell::claimed() const { return booleanOf(member(dic, "status")); }

void XWGiftCell::setDic(const Value& entry) {
    dic = entry;
    nameL->setText(shownText(entry, "name"));
    if (claimed()) {
        btn->setTitle("复制");
        btn->setBackgroundColor(UIColor::rgb(204, 204, 204));
        showL->setText("礼包码：" + shownText(entry, "code"));
        timeL->setText(shownText(entry, "card_context"));
    } else {
        btn->setTitle("领取");
        btn->setBackgroundColor(colorWithHexString(kPurple));
        timeL->setText("有效期至：" + shownText(entry, "end_time"));
        showL->setText(shownText(entry, "excerpt"));
    }
}

void XWGiftCell::doBtnClick() {
    if (claimed()) {
        UIPasteboard::generalPasteboard()->setString(shownText(dic, "code"));
        ViewAnimation::after(0.1f, [] { ZVNMessage::showMessage(std::string("复制成功")); });
        return;
    }
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "cardid", shownText(dic, "id"));
    putText(fields, "username", state->userName());
    putText(fields, "xiaohao_id", state->xiaohao_id);
    // The cell may be reused or gone by the reply: the reload goes through what the page gave at the time.
    const std::function<void()> refresh = doRefrsh;
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Card1/receive", fields,
        [refresh](const Value* reply) {
            ZVNMessage::showMessage(replyText(reply, "b"));
            if (reply && integerOf(member(*reply, "a")) != 0 && refresh) refresh();
        },
        [](const std::string&) { ZVNMessage::showMessage(std::string("服务器错误")); });
}

void XWGiftVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clear());
    scrollView = UIScrollView::make();
    scrollView->bounces = false;
    giftView = UIView::make();
    giftView->setBackgroundColor(UIColor::white());
    btnsView = UIView::make();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    for (int i = 0; i < 3; ++i) {
        auto kind = UIButton::make(Rect(12 + 84.0f * static_cast<float>(i), 8, 76, 28));
        kind->setTitle(kKinds[i]);
        kind->setTag(10 + i);
        kind->setTitleFont(UIFont::system(13));
        kind->setTitleColor(colorWithHexString("#333333"));
        kind->setSelectedTitleColor(UIColor::white());
        kind->setCornerRadius(14);
        kind->onTap = [weak](UIButton* b) {
            if (auto page = std::static_pointer_cast<XWGiftVC>(weak.lock())) page->doBtnClick(b);
        };
        markKind(*kind, i == 0);
        btnsView->addSubview(kind);
        if (i == 0) oneBtn = kind;
    }
    nowBtn = oneBtn;
    tableView()->scrollEnabled = false;
    tableView()->setBackgroundColor(UIColor::clear());
    giftView->addSubview(btnsView);
    giftView->addSubview(tableView());
    scrollView->addSubview(giftView);
    view()->addSubview(scrollView);
    tableView()->registerCell(XWGiftCell::kIdentifier, [] { return std::make_shared<XWGiftCell>(); });
    tableView()->rowHeight = kRowHeight;
    viewWillLayoutSubviews();
    loadData();
}

void XWGiftVC::viewWillLayoutSubviews() {
    // The card is as tall as its kinds and all its rows; the page scrolls it.
    const Size size = view()->bounds().size;
    scrollView->setFrame(Rect(0, 0, size.width, size.height));
    const float cardWidth = size.width - 24;
    giftView->setFrame(Rect(12, 0, cardWidth, kKindsHeight + tableViewH));
    setShadowWithRadius(*giftView, 10);
    btnsView->setFrame(Rect(0, 0, cardWidth, kKindsHeight));
    tableView()->setFrame(Rect(0, kKindsHeight, cardWidth, tableViewH));
    scrollView->setContentSize(Size(size.width, kKindsHeight + tableViewH + 12));
}

void XWGiftVC::doBtnClick(UIButton* button) {
    auto current = nowBtn.lock();
    if (!button || button == current.get()) return;
    markKind(*button, true);
    if (current) markKind(*current, false);
    nowBtn = std::static_pointer_cast<UIButton>(button->shared_from_this());
    loadData();
}

void XWGiftVC::loadData() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "appid", state->appID());
    putText(fields, "gid", state->gameID());
    putText(fields, "username", state->userName());
    putText(fields, "xiaohao_id", state->xiaohao_id);
    const auto kind = nowBtn.lock();
    fields["lx"] = Value(kind ? kind->tag() - 10 : 0);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWGiftVC>(weak.lock()); };
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        "Sdkdetail1/card", fields,
        [self](const Value& reply) {
            auto page = self();
            if (!page) return;
            // Anything but a list is no answer: the list shown stays.
            if (reply.getType() != Value::Type::VECTOR) {
                ZVNMessage::showMessage(std::string("服务器错误"), page->view());
                return;
            }
            page->dataSource = reply.asValueVector();
            page->tableViewH = static_cast<float>(page->dataSource.size()) * kRowHeight;
            page->viewWillLayoutSubviews();
            page->tableView()->reloadData();
        },
        [self](const std::string&) {
            if (auto page = self()) ZVNMessage::showMessage(std::string("服务器错误"), page->view());
        });
}

CellPtr XWGiftVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWGiftCell::kIdentifier);
    auto gift = std::dynamic_pointer_cast<XWGiftCell>(cell);
    if (!gift) return cell;
    gift->setDic(dataSource[static_cast<size_t>(row)]);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    gift->doRefrsh = [weak] {
        if (auto page = std::static_pointer_cast<XWGiftVC>(weak.lock())) page->loadData();
    };
    return cell;
}

} // namespace publisher
} // namespace talvik2d
