#include "publisher/usercenter/XWSuBillVC.h"

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const UIColor kLedgerGrey = UIColor::rgb(51, 51, 51);
constexpr float kLedgerHeaderHeight = 80;

struct LedgerMode {
    const char* name;
    const char* title;
    const char* firstPath;
    std::vector<std::string> firstOptions;
    const char* secondPath;
    std::vector<std::string> secondOptions;
};

const LedgerMode& ledgerModeOf(bool ptb, bool stars) {
    static const LedgerMode coins{"平台币", "平台币明细", "Userexpand/getptblog", {}, "Userexpand/payptblog", {}};
    static const LedgerMode vouchers{"代金券",
                                     "代金券明细",
                                     "Sdkhome/getdjqlog",
                                     {"后台代充", "金币兑换", "渠道代充"},
                                     "Sdkhome/paydjqlog",
                                     {"游戏充值", "代理撤回"}};
    static const LedgerMode stars_{
        "星币", "星币明细", "Sdkhome/getstarcoinlog", {"后台发放", "金币兑换"}, "Sdkhome/paystarcoinlog", {}};
    if (ptb) return coins;
    return stars ? stars_ : vouchers;
}
} // namespace

XWSuBillCell::XWSuBillCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::white());
    timeL = UILabel::make();
    timeL->setFont(UIFont::system(12));
    timeL->setTextColor(UIColor::rgb(153, 153, 153));
    extL = UILabel::make();
    extL->setFont(UIFont::system(13));
    extL->setTextColor(kLedgerGrey);
    numL = UILabel::make();
    numL->setFont(UIFont::boldSystem(14));
    numL->setTextColor(kLedgerGrey);
    numL->setTextAlignment(TextAlignment::RIGHT);
    for (const ViewPtr& v : std::vector<ViewPtr>{timeL, extL, numL}) addSubview(v);
}

void XWSuBillCell::layoutSubviews() {
    const float w = bounds().size.width;
    timeL->setFrame(Rect(10, 0, 110, 45));
    extL->setFrame(Rect(120, 0, w - 120 - 90, 45));
    numL->setFrame(Rect(w - 90, 0, 80, 45));
}

void XWSuBillCell::setDic(const Value& record) {
    dic = record;
    timeL->setText(shownText(record, "time"));
    extL->setText(shownText(record, "remark"));
}

void XWSuBillCell::setIsGet(bool get) {
    isGet = get;
    numL->setText(std::string(get ? "+" : "-") + shownText(dic, "money"));
}

void XWSuBillVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::rgb(250, 250, 250));
    const LedgerMode& mode = ledgerModeOf(isPtb, isStars);
    url = mode.firstPath;
    menuArr = mode.firstOptions;

    // The header: the balance's name, the two tabs with the indicator under the selected one, the filter.
    bgView = UIView::make(Rect(0, 0, view()->bounds().size.width, kLedgerHeaderHeight));
    bgView->setBackgroundColor(UIColor::white());
    showL = UILabel::make(Rect(16, 8, 200, 24));
    showL->setFont(UIFont::boldSystem(15));
    showL->setTextColor(kLedgerGrey);
    showL->setText(mode.name);
    bgView->addSubview(showL);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto tab = [&](const char* caption) {
        auto button = UIButton::make();
        button->setTitle(caption);
        button->setTitleColor(UIColor::rgb(102, 102, 102));
        button->setSelectedTitleColor(kLedgerGrey);
        button->setTitleFont(UIFont::system(14));
        button->setBackgroundColor(UIColor::clear());
        button->onTap = [weak](UIButton* b) {
            if (auto page = std::static_pointer_cast<XWSuBillVC>(weak.lock())) page->doTypeBtnClick(b);
        };
        bgView->addSubview(button);
        return button;
    };
    oneBtn = tab("收入记录");
    twoBtn = tab("支出记录");
    indicator = UIView::make(Rect(0, 0, 30, 2));
    indicator->setBackgroundColor(colorWithHexString("#4988FD"));
    bgView->addSubview(indicator);
    view()->addSubview(bgView);

    setNavTitle(mode.title);
    nowBtn = oneBtn;
    oneBtn->setSelected(true);
    if (!menuArr.empty()) {
        menu()->setTitle(menuArr.front());
        bgView->addSubview(menu());
    }
    layoutHeader();
    tableView()->setBackgroundColor(UIColor::clear());
    setUpList<XWSuBillCell>(45);
}

void XWSuBillVC::viewWillAppear() {
    XWRefreshViewController::viewWillAppear();
    layoutHeader();
}

void XWSuBillVC::viewDidAppear() {
    // The base gives the list the whole page again; this page's list shares it with its bands.
    XWRefreshViewController::viewDidAppear();
    layoutHeader();
}

void XWSuBillVC::layoutHeader() {
    const Rect b = view()->bounds();
    bgView->setFrame(Rect(0, 0, b.size.width, kLedgerHeaderHeight));
    oneBtn->setFrame(Rect(16, 40, 80, 32));
    twoBtn->setFrame(Rect(106, 40, 80, 32));
    if (auto selected = nowBtn.lock()) {
        const Rect f = selected->frame();
        indicator->setFrame(Rect(f.origin.x + (f.size.width - 30) / 2, f.origin.y + f.size.height, 30, 2));
    }
    if (_menu) _menu->setFrame(Rect(b.size.width - 116, 41, 100, 30));
    const float top = kLedgerHeaderHeight + 5;
    tableView()->setFrame(Rect(16, top, b.size.width - 32, std::max(0.0f, b.size.height - top)));
}

std::shared_ptr<DropDownMenu> XWSuBillVC::menu() {
    if (_menu) return _menu;
    _menu = DropDownMenu::make(Rect(0, 0, 100, 30));
    _menu->setTitleFont(UIFont::boldSystem(12));
    _menu->setTitleColor(kLedgerGrey);
    _menu->setTitleLeftInset(15);
    _menu->setArrowImage(sdkImageNamed("xw_tab_autoArrow.png"), Size(15, 15));
    _menu->setOptionFont(UIFont::system(12));
    _menu->setOptionColors(kLedgerGrey, UIColor::white(), UIColor::rgb(240, 240, 240));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWSuBillVC>(weak.lock()); };
    _menu->numberOfOptions = [self] {
        auto page = self();
        return page ? static_cast<long>(page->menuArr.size()) : 0L;
    };
    _menu->heightForOption = [](long) { return 30.0f; };
    _menu->titleForOption = [self](long i) {
        auto page = self();
        return page && i >= 0 && i < static_cast<long>(page->menuArr.size()) ? page->menuArr[static_cast<size_t>(i)]
                                                                             : std::string();
    };
    _menu->didSelectOption = [self](long i) {
        if (auto page = self()) page->chooseOption(i);
    };
    return _menu;
}

void XWSuBillVC::chooseOption(long index) {
    if (index < 0 || index >= static_cast<long>(menuArr.size())) return;
    flag = index + 1;
    menu()->setTitle(menuArr[static_cast<size_t>(index)]);
    tableViewDidTriggerHeaderRefresh();
}

bool XWSuBillVC::firstTabSelected() const { return nowBtn.lock() == oneBtn; }

void XWSuBillVC::doTypeBtnClick(UIButton* button) {
    auto selected = nowBtn.lock();
    if (!button || button == selected.get()) return;
    if (selected) selected->setSelected(false);
    const bool first = button == oneBtn.get();
    nowBtn = first ? oneBtn : twoBtn;
    button->setSelected(true);
    const LedgerMode& mode = ledgerModeOf(isPtb, isStars);
    url = first ? mode.firstPath : mode.secondPath;
    if (isPtb) {
        if (_menu) _menu->setHidden(true);
    } else if (first || !isStars) {
        menuArr = first ? mode.firstOptions : mode.secondOptions;
        menu()->setHidden(false);
    } else {
        // Star coins spent have no filter; the options stay as they were.
        menu()->setHidden(true);
    }
    if (_menu) _menu->close();
    if (!menuArr.empty() && _menu) _menu->setTitle(menuArr.front());
    layoutHeader();
    flag = 1;
    tableViewDidTriggerHeaderRefresh();
}

ValueMap XWSuBillVC::parameters(int pagecode) const {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    putText(fields, "appid", state->appID());
    fields["type"] = Value("ios");
    fields["screen"] = Value(static_cast<double>(flag));
    fields["pagecode"] = Value(pagecode);
    return fields;
}

bool XWSuBillVC::appendRecords(XWSuBillVC& page, const Value& reply) {
    if (integerOf(member(reply, "a")) != 1) {
        ZVNMessage::showMessage(replyText(&reply, "b"), page.view());
        return false;
    }
    const Value* c = member(reply, "c");
    if (c) {
        if (const ValueVector* list = listOf(*c, "lists"))
            for (const Value& record : *list) page.dataSource.push_back(record);
    }
    return true;
}

void XWSuBillVC::tableViewDidTriggerHeaderRefresh() {
    loadFirstPage(url, parameters(1), [](XWRefreshViewController& base, const Value& reply) {
        auto& page = static_cast<XWSuBillVC&>(base);
        if (integerOf(member(reply, "a")) != 1) {
            ZVNMessage::showMessage(replyText(&reply, "b"), page.view());
            return false;
        }
        page.dataSource.clear();
        appendRecords(page, reply);
        const Value* c = member(reply, "c");
        page.page = c ? pageNumberOf(*c, "now_page") : 0;
        page.totalPage = c ? pageNumberOf(*c, "total_page") : 0;
        page.setShowRefreshFooter(true);
        return true;
    });
}

void XWSuBillVC::tableViewDidTriggerFooterRefresh() {
    loadNextPage(
        url, [this](int pagecode) { return parameters(pagecode); },
        [](XWRefreshViewController& base, const Value& reply) {
            auto& page = static_cast<XWSuBillVC&>(base);
            if (!appendRecords(page, reply)) return false;
            const Value* c = member(reply, "c");
            if (c) page.page = pageNumberOf(*c, "now_page");
            return true;
        });
}

CellPtr XWSuBillVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWSuBillCell::kIdentifier);
    if (auto bill = std::dynamic_pointer_cast<XWSuBillCell>(cell)) {
        bill->setDic(dataSource[static_cast<size_t>(row)]);
        bill->setIsGet(firstTabSelected());
    }
    return cell;
}

} // namespace publisher
} // namespace talvik2d
