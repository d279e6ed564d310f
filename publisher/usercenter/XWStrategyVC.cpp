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

XWStrategyCell::XWStrategyCell(const char* identifier) : UITableViewCell(identifier) {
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

XWActivityCell::XWActivityCell() : XWStrategyCell(kIdentifier) {
    tagL = UILabel::make();
    tagL->setFont(UIFont::system(12));
    tagL->setTextColor(UIColor::white());
    tagL->setTextAlignment(TextAlignment::CENTER);
    tagL->setCornerRadius(3);
    tagL->setClipsToBounds(true);
    bgView->addSubview(tagL);
}

void XWActivityCell::layoutSubviews() {
    XWStrategyCell::layoutSubviews();
    const float inner = bounds().size.width - 24;
    tagL->setFrame(Rect(12, 170, 40, 20));
    nameL->setFrame(Rect(58, 168, inner - 70, 24));
}

void XWActivityCell::setDic(const Value& entry) {
    XWStrategyCell::setDic(entry);
    tagL->setText(shownText(entry, "flag"));
    tagL->setBackgroundColor(colorWithHexString(shownText(entry, "flag_color")));
}

void XWPostListVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clear());
    tableView()->setBackgroundColor(UIColor::clear());
    viewWillLayoutSubviews();
    setUpRows();
}

void XWPostListVC::viewWillLayoutSubviews() {
    tableView()->setFrame(Rect(0, 0, view()->bounds().size.width, view()->bounds().size.height));
    if (_tempView) _tempView->setCenter(tableView()->center());
}

std::shared_ptr<UIView> XWPostListVC::tempView() {
    if (_tempView) return _tempView;
    _tempView = UIView::make(Rect(0, 0, 200, 120));
    _tempView->setBackgroundColor(UIColor::clear());
    auto picture = UIImageView::make(Rect(40, 0, 120, 95));
    picture->setImage(sdkImageNamed("xw_tab_noPic.png"));
    auto label = UILabel::make(Rect(0, 100, 200, 20));
    label->setText(emptyText());
    label->setTextColor(UIColor::rgb(85, 85, 85));
    label->setTextAlignment(TextAlignment::CENTER);
    label->setFont(UIFont::system(14));
    _tempView->addSubview(picture);
    _tempView->addSubview(label);
    return _tempView;
}

ValueMap XWPostListVC::parameters(int pagecode) const {
    ValueMap fields = userCentreFields();
    fields["type"] = Value("ios");
    fields["pagecode"] = Value(pagecode);
    return fields;
}

void XWPostListVC::tableViewDidTriggerHeaderRefresh() {
    loadListsPage(path(), true, [this](int pagecode) { return parameters(pagecode); });
}

void XWPostListVC::tableViewDidTriggerFooterRefresh() {
    // The fields are made at once, while the page is there.
    loadListsPage(path(), false, [this](int pagecode) { return parameters(pagecode); });
}

void XWPostListVC::firstPageArrived(const Value&) {
    // Only the first page decides the empty state.
    if (!dataSource.empty()) {
        if (_tempView) _tempView->removeFromSuperview();
        return;
    }
    view()->addSubview(tempView());
    viewWillLayoutSubviews();
}

CellPtr XWPostListVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(cellIdentifier());
    if (auto post = std::dynamic_pointer_cast<XWStrategyCell>(cell)) post->setDic(dataSource[static_cast<size_t>(row)]);
    return cell;
}

void XWPostListVC::didSelectRow(long row) {
    if (row < 0 || row >= numberOfRows()) return;
    auto web = std::make_shared<XWSuWebVC>();
    web->name = "";
    web->url = shownText(dataSource[static_cast<size_t>(row)], "openurl");
    web->isShowSuperVc = true;
    pushPage(*this, web);
}

} // namespace publisher
} // namespace talvik2d
