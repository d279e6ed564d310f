#include "publisher/usercenter/XWPingTwoVC.h"

#include <algorithm>

#include "device/linux/views/UIWindow.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWShowLabel.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
// The parts every comment view has: avatar, name, time, text and the two badges.
template <class View> void makeCommentParts(View& v) {
    v.iconView = UIImageView::make();
    v.iconView->setCornerRadius(20);
    v.iconView->setClipsToBounds(true);
    v.nameL = UILabel::make();
    v.nameL->setFont(UIFont::boldSystem(14));
    v.nameL->setTextColor(UIColor::rgb(51, 51, 51));
    v.timeL = UILabel::make();
    v.timeL->setFont(UIFont::system(11));
    v.timeL->setTextColor(UIColor::rgb(153, 153, 153));
    v.showL = UILabel::make();
    v.showL->setFont(UIFont::system(13));
    v.showL->setTextColor(UIColor::rgb(59, 59, 59));
    v.showL->setNumberOfLines(0);
    v.vipPic = UIImageView::make();
    v.payPic = std::make_shared<XWTapImageView>();
}

// Put in the view once it has its shared owner (a child needs its parent's).
template <class View> void attachCommentParts(View& v) {
    for (const ViewPtr& part : std::vector<ViewPtr>{v.iconView, v.nameL, v.timeL, v.showL, v.vipPic, v.payPic})
        v.addSubview(part);
}

// Avatar at the left, the name with its badges and the time beside it, the text from textTop down.
template <class View> void layOutCommentParts(View& v, float left, float textTop, float textWidth, float textHeight) {
    v.iconView->setFrame(Rect(left, 12, 40, 40));
    const float nameX = left + 48;
    const float nameW = std::min(v.nameL->sizeThatFits(Size()).width, std::max(0.0f, textWidth - 200));
    v.nameL->setFrame(Rect(nameX, 12, nameW, 20));
    v.vipPic->setFrame(Rect(nameX + nameW + 5, 14, 50, 16));
    v.payPic->setFrame(Rect(nameX + nameW + v.payPicLeft, 14, 50, 16));
    v.timeL->setFrame(Rect(nameX, 34, 160, 16));
    v.showL->setFrame(Rect(left, textTop, textWidth, textHeight));
}

template <class View> XWPingViews commonOutlets(View& v) {
    XWPingViews out;
    out.iconView = v.iconView.get();
    out.nameL = v.nameL.get();
    out.timeL = v.timeL.get();
    out.showL = v.showL.get();
    out.vipPic = v.vipPic.get();
    out.payPic = v.payPic.get();
    out.payPicLeft = &v.payPicLeft;
    return out;
}
} // namespace

XWPingTwoHead::XWPingTwoHead() {
    setBackgroundColor(UIColor::white());
    makeCommentParts(*this);
    goodBtn = UIButton::make();
    goodPic = UIImageView::make();
    goodPic->setUserInteractionEnabled(false);
    goodL = UILabel::make();
    goodL->setFont(UIFont::system(12));
    goodL->setTextColor(UIColor::rgb(153, 153, 153));
    goodL->setUserInteractionEnabled(false);
    goodBtn->addSubview(goodPic);
    goodBtn->addSubview(goodL);
    goldView = UIView::make();
    goldView->setBackgroundColor(UIColor::clear());
    goldPic = UIImageView::make();
    goldL = UILabel::make();
    goldL->setFont(UIFont::system(10));
    goldView->addSubview(goldPic);
    goldView->addSubview(goldL);
    tiltRibbon(*goldPic, *goldL);
    goodBtn->onTap = [this](UIButton*) { doGoodBtnClick(); };
    payPic->onTap = [this] { goToWebVc(); };
}

void XWPingTwoHead::attachParts() {
    if (_attached) return;
    _attached = true;
    attachCommentParts(*this);
    addSubview(goodBtn);
    addSubview(goldView);
}

XWPingViews XWPingTwoHead::outlets() {
    XWPingViews v = commonOutlets(*this);
    v.goodBtn = goodBtn.get();
    v.countL = goodL.get();
    v.goodIcon = goodPic.get();
    v.goldView = goldView.get();
    v.goldL = goldL.get();
    v.goldPic = goldPic.get();
    return v;
}

void XWPingTwoHead::setModel(const PingPtr& record) {
    attachParts();
    model = record;
    if (record) fillPingViews(outlets(), *record);
}

void XWPingTwoHead::doGoodBtnClick() {
    const PingPtr liked = model;
    likeComment(liked, weak_from_this(), [liked](UIView& view) {
        auto& head = static_cast<XWPingTwoHead&>(view);
        if (head.model == liked) showLike(head.outlets(), *liked);
    });
}

void XWPingTwoHead::layoutSubviews() {
    attachParts();
    const float w = bounds().size.width, h = bounds().size.height;
    layOutCommentParts(*this, 16, 70, w - 32, std::max(0.0f, h - 147.5f));
    goodBtn->setFrame(Rect(w - 76, 12, 60, 24));
    goodPic->setFrame(Rect(4, 4, 16, 16));
    goodL->setFrame(Rect(24, 0, 36, 24));
    goldView->setFrame(Rect(w - 116, h - 36, 100, 20));
    goldPic->setFrame(Rect(0, 0, 20, 20));
    goldL->setFrame(Rect(22, 0, 78, 20));
}

XWPingTwoCell::XWPingTwoCell() : UITableViewCell(kIdentifier) {
    makeCommentParts(*this);
    payPic->onTap = [this] { goToWebVc(); };
}

XWPingViews XWPingTwoCell::outlets() { return commonOutlets(*this); }

void XWPingTwoCell::attachParts() {
    if (_attached) return;
    _attached = true;
    attachCommentParts(*this);
}

void XWPingTwoCell::setModel(const PingPtr& record) {
    attachParts();
    model = record;
    if (record) fillPingViews(outlets(), *record);
}

float XWPingTwoCell::heightFor(const XWPingModel& model, float width) {
    return 58 + getHeightWithText(model.content, width - 80, 13) + 12;
}

void XWPingTwoCell::layoutSubviews() {
    attachParts();
    const float w = bounds().size.width, h = bounds().size.height;
    layOutCommentParts(*this, 16, 58, w - 80, std::max(0.0f, h - 70));
    showL->setFrame(Rect(64, 58, w - 80, std::max(0.0f, h - 70)));
}

void XWPingTwoVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    title = "评论";
    setNavTitle("评论");
    setUpList<XWPingTwoCell>(44);
    view()->addSubview(inputView());
}

void XWPingTwoVC::viewDidAppear() {
    XWRefreshViewController::viewDidAppear();
    tableView()->setTableHeaderView(headView());
}

void XWPingTwoVC::viewWillLayoutSubviews() {
    const UIScreen* screen = UIScreen::mainScreen();
    const bool notched = screen->bottomSafeAreaInset() > 0;
    const float w = view()->bounds().size.width, h = view()->bounds().size.height;
    auto bar = inputView();
    const float barH = bar->heightThatFits();
    if (!bar->isFirstResponder()) bar->setFrame(Rect(0, h - barH - (notched ? 34 : 0), w, barH));
    // The table starts under the navigation bar, wherever the page's view starts.
    const float top = std::max(0.0f, (notched ? 88.0f : 64.0f) - view()->frameOnScreen().origin.y);
    const float barTop = h - (notched ? 34 : 0) - barH;
    tableView()->setFrame(Rect(0, top, w, std::max(0.0f, barTop - top)));
}

std::shared_ptr<XWPingTwoHead> XWPingTwoVC::headView() {
    if (_headView) return _headView;
    _headView = std::make_shared<XWPingTwoHead>();
    const float height = headModel ? static_cast<float>(headModel->headH()) : 0;
    _headView->setFrame(Rect(0, 0, view()->bounds().size.width, height));
    _headView->setModel(headModel);
    _headView->setMyVC(shared_from_this());
    return _headView;
}

ValueMap XWPingTwoVC::pageFields(int pagecode) const {
    ValueMap fields = userCentreFields();
    fields["comments_id"] = Value(std::to_string(headModel ? headModel->Id : 0));
    fields["pagecode"] = Value(pagecode);
    return fields;
}

void XWPingTwoVC::addCommitFields(ValueMap& fields) const {
    fields["pid"] = Value(std::to_string(headModel ? headModel->Id : 0));
}

void XWPingTwoVC::tableViewDidTriggerHeaderRefresh() { loadComments("Sdkcomments/listscomments", true, false); }

void XWPingTwoVC::tableViewDidTriggerFooterRefresh() { loadComments("Sdkcomments/listscomments", false, false); }

CellPtr XWPingTwoVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWPingTwoCell::kIdentifier);
    auto reply = std::dynamic_pointer_cast<XWPingTwoCell>(cell);
    if (reply && row >= 0 && row < numberOfRows()) {
        reply->setModel(rows[static_cast<size_t>(row)]);
        reply->setMyVC(shared_from_this());
    }
    return cell;
}

float XWPingTwoVC::heightForRow(long row) {
    if (row < 0 || row >= numberOfRows()) return 0;
    return XWPingTwoCell::heightFor(*rows[static_cast<size_t>(row)], tableView()->frame().size.width);
}

} // namespace publisher
} // namespace talvik2d
