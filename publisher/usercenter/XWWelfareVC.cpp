#include "publisher/usercenter/XWWelfareVC.h"

#include <cmath>

#include "device/linux/views/UITabBarController.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
constexpr float kCardX = 16, kCardGap = 12, kCardTop = 40;

ValueMap headerRow() {
    ValueMap row;
    row["item1"] = Value("等级");
    row["item2"] = Value("充值");
    return row;
}

std::shared_ptr<UIView> card(const std::string& heading) {
    auto view = UIView::make();
    view->setBackgroundColor(UIColor::white());
    auto label = UILabel::make(Rect(12, 10, 200, 20));
    label->setText(heading);
    label->setFont(UIFont::boldSystem(15));
    label->setTextColor(UIColor::rgb(51, 51, 51));
    view->addSubview(label);
    return view;
}

std::shared_ptr<UIButton> foldButton() {
    auto button = UIButton::make(Rect(0, 0, 80, 24));
    button->setTitle("展开");
    button->setSelectedTitle("收起");
    button->setTitleFont(UIFont::system(13));
    button->setTitleColor(colorWithHexString("#6137E7"));
    button->setSelectedTitleColor(colorWithHexString("#6137E7"));
    return button;
}
} // namespace

XWWelfareVipCell::XWWelfareVipCell() : UITableViewCell(kIdentifier) {
    for (int tag : {10, 11}) {
        auto label = UILabel::make();
        label->setTag(tag);
        label->setTextAlignment(TextAlignment::CENTER);
        addSubview(label);
    }
}

void XWWelfareVipCell::layoutSubviews() {
    const float half = bounds().size.width / 2;
    viewWithTag(10)->setFrame(Rect(0, 0, half, bounds().size.height));
    viewWithTag(11)->setFrame(Rect(half, 0, half, bounds().size.height));
}

void XWWelfareVipCell::setDic(const Value& row) {
    dic = row;
    for (int i : {1, 2})
        if (auto label = std::dynamic_pointer_cast<UILabel>(viewWithTag(9 + i)))
            label->setText(shownText(row, ("item" + std::to_string(i)).c_str()));
}

void XWWelfareVipCell::setIsFirst(bool first) {
    isFirst = first;
    for (int tag : {10, 11}) {
        auto label = std::dynamic_pointer_cast<UILabel>(viewWithTag(tag));
        if (!label) continue;
        label->setBackgroundColor(colorWithHexString(first ? "#E2EAFD" : "#F2F3F1"));
        label->setTextColor(colorWithHexString(first ? "#4816CA" : "#666666"));
        label->setFont(first ? UIFont::boldSystem(16) : UIFont::system(16));
    }
}

void XWWelfareVC::viewDidLoad() {
    view()->setBackgroundColor(UIColor::clear());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWWelfareVC>(weak.lock()); };
    scrollView = UIScrollView::make();
    scrollView->bounces = false;

    fanliView = card("返利");
    fanliL = UILabel::make();
    fanliL->setFont(UIFont::system(14));
    fanliL->setTextColor(UIColor::rgb(102, 102, 102));
    fanliL->setNumberOfLines(2);
    fanliBtn = UIButton::make();
    fanliBtn->setTitle("联系客服");
    fanliBtn->setTitleFont(UIFont::system(13));
    fanliBtn->setTitleColor(colorWithHexString("#4816CA"));
    fanliBtn->setBorderColor(colorWithHexString("#4816CA"));
    fanliBtn->setBorderWidth(1);
    fanliBtn->setCornerRadius(15);
    fanliBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->doFanliBtnClick();
    };
    fanliView->addSubview(fanliL);
    fanliView->addSubview(fanliBtn);

    vipView = card("VIP等级");
    vipView->setBorderColor(colorWithHexString("#F08726"));
    vipView->setBorderWidth(1);
    tableView = UITableView::make();
    tableView->scrollEnabled = false;
    tableView->rowHeight = kRowHeight;
    tableView->registerCell(XWWelfareVipCell::kIdentifier, [] { return std::make_shared<XWWelfareVipCell>(); });
    tableView->numberOfRows = [self] {
        auto page = self();
        return page ? static_cast<long>(page->dataSource.size()) : 0L;
    };
    tableView->cellForRow = [self](UITableView* table, long row) {
        CellPtr cell = table->dequeueReusableCell(XWWelfareVipCell::kIdentifier);
        auto page = self();
        auto vip = std::dynamic_pointer_cast<XWWelfareVipCell>(cell);
        if (page && vip) {
            vip->setIsFirst(row == 0);
            vip->setDic(page->dataSource[static_cast<size_t>(row)]);
        }
        return cell;
    };
    vipBtn = foldButton();
    vipBtn->setHidden(true);
    vipBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->doVipBtnClick();
    };
    vipView->addSubview(tableView);
    vipView->addSubview(vipBtn);

    fuliView = card("福利说明");
    fuliL = XWShowLabel::make();
    fuliL->setFont(UIFont::system(14));
    fuliL->setTextColor(UIColor::rgb(102, 102, 102));
    fuliBtn = foldButton();
    fuliBtn->setHidden(true);
    fuliBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->showFuliOrClose();
    };
    fuliView->addSubview(fuliL);
    fuliView->addSubview(fuliBtn);

    for (const ViewPtr& v : {fanliView, vipView, fuliView}) scrollView->addSubview(v);
    view()->addSubview(scrollView);
    viewWillLayoutSubviews();
    loadData();
}

float XWWelfareVC::collapsedFuliHeight() const { return std::ceil(fuliL->font().lineHeight() * 3); }

void XWWelfareVC::viewWillLayoutSubviews() {
    const Size size = view()->bounds().size;
    const float w = size.width - 2 * kCardX;
    scrollView->setFrame(Rect(0, 0, size.width, size.height));

    fanliView->setFrame(Rect(kCardX, 0, w, 90));
    fanliL->setFrame(Rect(12, 36, w - 24 - 90, 44));
    fanliBtn->setFrame(Rect(w - 90, 36, 78, 30));

    const float vipTop = frame::bottom(*fanliView) + kCardGap;
    vipView->setFrame(Rect(kCardX, vipTop, w, kCardTop + tableViewH + tableViewBottom + 8));
    tableView->setFrame(Rect(12, kCardTop, w - 24, tableViewH));
    vipBtn->setFrame(Rect(w / 2 - 40, kCardTop + tableViewH + 6, 80, 24));

    const float fuliTop = frame::bottom(*vipView) + kCardGap;
    fuliView->setFrame(Rect(kCardX, fuliTop, w, kCardTop + fuliH + fuliBottom));
    fuliL->setFrame(Rect(16, kCardTop, size.width - 64, fuliH));
    fuliBtn->setFrame(Rect(w / 2 - 40, kCardTop + fuliH + 8, 80, 24));
    for (const ViewPtr& v : {fanliView, fuliView}) setShadowWithRadius(*v, 10);
    scrollView->setContentSize(Size(size.width, frame::bottom(*fuliView) + kCardGap));
}

void XWWelfareVC::loadData() {
    ValueMap fields = userCentreFields();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWWelfareVC>(weak.lock()); };
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        "Sdkdetail/fuli", fields,
        [self](const Value& reply) {
            auto page = self();
            if (!page) return;
            if (integerOf(member(reply, "a")) != 1) {
                ZVNMessage::showMessage(replyText(&reply, "b"), page->view());
                return;
            }
            const Value* c = member(reply, "c");
            const Value content = c ? *c : Value();
            page->fanliL->setText(shownText(content, "fanli"));
            page->dataSource = {Value(headerRow())};
            if (const ValueVector* levels = listOf(content, "vipList"))
                page->dataSource.insert(page->dataSource.end(), levels->begin(), levels->end());

            page->fuliL->w = page->view()->bounds().size.width - 64;
            page->fuliL->setText(URLEncode::trimmedWhitespaceAndNewlineString(shownText(content, "box_content")));
            if (page->fuliL->rows < 4) {
                page->fuliH = static_cast<float>(page->fuliL->maxHeight);
                page->fuliBtn->setHidden(true);
                page->fuliBottom = 16;
            } else {
                page->fuliH = page->collapsedFuliHeight();
                page->fuliBtn->setHidden(false);
            }
            const size_t rows = page->dataSource.size();
            page->tableViewH = static_cast<float>(rows) * kRowHeight;
            if (rows < static_cast<size_t>(kCollapsedRows)) {
                page->tableViewBottom = 0;
                page->vipBtn->setHidden(true);
            } else {
                page->vipBtn->setHidden(false);
                page->vipBtn->setSelected(true);
            }
            page->viewWillLayoutSubviews();
            page->tableView->reloadData();
        },
        [self](const std::string&) {
            if (auto page = self()) ZVNMessage::showMessage(std::string("服务器错误"), page->view());
        });
}

void XWWelfareVC::doFanliBtnClick() {
    for (ControllerPtr c = parentViewController(); c; c = c->parentViewController()) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(c)) {
            tabs->setSelectedIndex(4);
            return;
        }
    }
}

void XWWelfareVC::doVipBtnClick() {
    vipBtn->setSelected(!vipBtn->isSelected());
    tableViewH =
        vipBtn->isSelected() ? static_cast<float>(dataSource.size()) * kRowHeight : kCollapsedRows * kRowHeight;
    viewWillLayoutSubviews();
    tableView->reloadData();
}

void XWWelfareVC::showFuliOrClose() {
    fuliBtn->setSelected(!fuliBtn->isSelected());
    fuliH = fuliBtn->isSelected() ? static_cast<float>(fuliL->maxHeight) : collapsedFuliHeight();
    viewWillLayoutSubviews();
}

} // namespace publisher
} // namespace talvik2d
