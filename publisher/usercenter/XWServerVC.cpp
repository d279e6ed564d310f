#include "publisher/usercenter/XWServerVC.h"

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const char* const kPath = "Server/lists2";

ValueMap serverFields(int pagecode) {
    ValueMap fields;
    putText(fields, "gid", ZezerOduz::sharedInstance()->gameID());
    fields["pagecode"] = Value(pagecode);
    return fields;
}
} // namespace

XWServerCell::XWServerCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    pointIcon = UIImageView::make(Rect(15, 18, 8, 8));
    pointIcon->setImage(sdkImageNamed("xw_server_point.png"));
    // The icon takes the page's purple whatever its picture's colour.
    pointIcon->setBackgroundColor(colorWithHexString("#6137E7"));
    pointIcon->setCornerRadius(4);
    serverL = UILabel::make();
    serverL->setFont(UIFont::system(14));
    serverL->setTextColor(UIColor::rgb(51, 51, 51));
    timeL = UILabel::make();
    timeL->setFont(UIFont::system(13));
    timeL->setTextColor(UIColor::rgb(102, 102, 102));
    statusL = UILabel::make();
    statusL->setFont(UIFont::system(12));
    statusL->setTextAlignment(TextAlignment::CENTER);
    statusL->setCornerRadius(4);
    statusL->setClipsToBounds(true);
    for (const ViewPtr& v : std::vector<ViewPtr>{pointIcon, serverL, timeL, statusL}) addSubview(v);
}

void XWServerCell::layoutSubviews() {
    const float w = bounds().size.width;
    serverL->setFrame(Rect(31, 11, w * 0.4f - 31, 22));
    timeL->setFrame(Rect(w * 0.4f, 11, w * 0.6f - 82, 22));
    statusL->setFrame(Rect(w - 72, 11, 60, 22));
}

void XWServerCell::setDic(const Value& entry) {
    dic = entry;
    serverL->setText(shownText(entry, "servername"));
    timeL->setText(shownText(entry, "day") + " " + shownText(entry, "hour"));
    const bool open = booleanOf(member(entry, "status"));
    statusL->setText(open ? "已开服" : "未开服");
    statusL->setBackgroundColor(open ? UIColor::rgb(211, 211, 211) : colorWithHexString("#6137E7"));
    statusL->setTextColor(open ? UIColor::rgb(102, 102, 102) : UIColor::white());
}

void XWServerVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clear());
    tableView()->setBackgroundColor(UIColor::clear());
    viewWillLayoutSubviews();
    setUpList<XWServerCell>(44);
}

void XWServerVC::viewWillLayoutSubviews() {
    // The explanation heads the list: the table starts below it.
    const Size size = view()->bounds().size;
    const float top = showsHeadView() ? kHeadHeight : 0;
    tableView()->setFrame(Rect(0, top, size.width, size.height - top));
}

std::shared_ptr<UIView> XWServerVC::headView() {
    if (_headView) return _headView;
    const float w = view()->bounds().size.width;
    _headView = UIView::make(Rect(0, 0, w, kHeadHeight));
    auto title = UILabel::make(Rect(0, 10, w, 16));
    title->setText("开服说明：动态开服");
    title->setTextColor(UIColor::black());
    title->setFont(UIFont::boldSystem(15));
    title->setTextAlignment(TextAlignment::CENTER);
    auto text = UILabel::make(Rect(0, 36, w, 40));
    text->setText("动态开服即上一区服玩家人数达到要求后自动开启下一区服，请以游戏内具体区服为准");
    text->setFont(UIFont::system(14));
    text->setNumberOfLines(0);
    text->setTextColor(UIColor::rgb(85, 85, 85));
    text->setTextAlignment(TextAlignment::CENTER);
    _headView->addSubview(title);
    _headView->addSubview(text);
    return _headView;
}

void XWServerVC::tableViewDidTriggerHeaderRefresh() { loadListsPage(kPath, true, serverFields); }

void XWServerVC::tableViewDidTriggerFooterRefresh() { loadListsPage(kPath, false, serverFields); }

void XWServerVC::firstPageArrived(const Value& reply) {
    if (booleanOf(member(reply, "auto")))
        view()->addSubview(headView());
    else if (_headView)
        _headView->removeFromSuperview();
    viewWillLayoutSubviews();
}

CellPtr XWServerVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWServerCell::kIdentifier);
    if (auto server = std::dynamic_pointer_cast<XWServerCell>(cell))
        server->setDic(dataSource[static_cast<size_t>(row)]);
    return cell;
}

} // namespace publisher
} // namespace talvik2d
