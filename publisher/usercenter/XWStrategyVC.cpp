#include "publisher/usercenter/XWStrategyVC.h"

#include "device/linux/views/UINavigationController.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWSuWebVC.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

XWStrategyCell::XWStrategyCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    bgView = UIView::make();
    bgView->setBackgroundColor(UIColor::white());
    nameL = UILabel::make();
    nameL->setFont(UIFont::boldSystem(15));
    nameL->setTextColor(UIColor::rgb(51, 51, 51));
    timeL = UILabel::make();
    timeL->setFont(UIFont::system(12));
    timeL->setTextColor(UIColor::rgb(153, 153, 153));
    picView = UIImageView::make();
    addSubview(bgView);
    for (const ViewPtr& v : std::vector<ViewPtr>{picView, nameL, timeL}) bgView->addSubview(v);
}

void XWStrategyCell::layoutSubviews() {
    const float w = bounds().size.width;
    bgView->setFrame(Rect(12, 8, w - 24, bounds().size.height - 16));
    setShadowWithRadius(*bgView, 10);
    const float inner = w - 24;
    picView->setFrame(Rect(0, 0, inner, 160));
    nameL->setFrame(Rect(12, 168, inner - 24, 24));
    timeL->setFrame(Rect(12, 196, inner - 24, 20));
}

void XWStrategyCell::setDic(const Value& entry) {
    dic = entry;
    nameL->setText(shownText(entry, "post_title"));
    timeL->setText("发布时间：" + textForm(member(entry, "post_date")));
    setGameIconWithUrlStr(*picView, shownText(entry, "pic1"), "");
}

void XWStrategyVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clear());
    tableView()->setBackgroundColor(UIColor::clear());
    tableView()->registerCell(XWStrategyCell::kIdentifier, [] { return std::make_shared<XWStrategyCell>(); });
    tableView()->rowHeight = 243;
    viewWillLayoutSubviews();
    tableViewDidTriggerHeaderRefresh();
}

void XWStrategyVC::viewWillLayoutSubviews() {
    tableView()->setFrame(Rect(0, 0, view()->bounds().size.width, view()->bounds().size.height));
    if (_tempView) _tempView->setCenter(tableView()->center());
}

std::shared_ptr<UIView> XWStrategyVC::tempView() {
    if (_tempView) return _tempView;
    _tempView = UIView::make(Rect(0, 0, 200, 120));
    _tempView->setBackgroundColor(UIColor::clear());
    auto picture = UIImageView::make(Rect(40, 0, 120, 95));
    picture->setImage(sdkImageNamed("xw_tab_noPic.png"));
    auto label = UILabel::make(Rect(0, 100, 200, 20));
    label->setText(kEmptyText);
    label->setTextColor(UIColor::rgb(85, 85, 85));
    label->setTextAlignment(TextAlignment::CENTER);
    label->setFont(UIFont::system(14));
    _tempView->addSubview(picture);
    _tempView->addSubview(label);
    return _tempView;
}

ValueMap XWStrategyVC::parameters(int pagecode) const {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    putText(fields, "gid", state->gameID());
    putText(fields, "cpsId", state->chanelid());
    fields["type"] = Value("ios");
    putText(fields, "appid", state->appID());
    fields["pagecode"] = Value(pagecode);
    return fields;
}

void XWStrategyVC::tableViewDidTriggerHeaderRefresh() {
    loadFirstPage("Sdkdetail/gonglue", parameters(1), [](XWRefreshViewController& base, const Value& reply) {
        auto& page = static_cast<XWStrategyVC&>(base);
        page.dataSource.clear();
        if (const ValueVector* list = listOf(reply, "lists")) page.dataSource = *list;
        if (!page.dataSource.empty()) {
            if (page._tempView) page._tempView->removeFromSuperview();
        } else {
            page.view()->addSubview(page.tempView());
            page.viewWillLayoutSubviews();
        }
        page.page = pageNumberOf(reply, "now_page");
        page.totalPage = pageNumberOf(reply, "total_page");
        page.setShowRefreshFooter(true);
        return true;
    });
}

void XWStrategyVC::tableViewDidTriggerFooterRefresh() {
    loadNextPage(
        "Sdkdetail/gonglue",
        // Called at once, while the page is there.
        [this](int pagecode) { return parameters(pagecode); },
        [](XWRefreshViewController& base, const Value& reply) {
            if (const ValueVector* list = listOf(reply, "lists"))
                base.dataSource.insert(base.dataSource.end(), list->begin(), list->end());
            base.page = pageNumberOf(reply, "now_page");
            return true;
        });
}

CellPtr XWStrategyVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWStrategyCell::kIdentifier);
    if (auto guide = std::dynamic_pointer_cast<XWStrategyCell>(cell))
        guide->setDic(dataSource[static_cast<size_t>(row)]);
    return cell;
}

void XWStrategyVC::didSelectRow(long row) {
    if (row < 0 || row >= numberOfRows()) return;
    auto web = std::make_shared<XWSuWebVC>();
    web->name = "";
    web->url = shownText(dataSource[static_cast<size_t>(row)], "openurl");
    web->isShowSuperVc = true;
    pushPage(*this, web);
}

} // namespace publisher
} // namespace talvik2d
