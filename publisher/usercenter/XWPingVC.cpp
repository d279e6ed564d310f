#include "publisher/usercenter/XWPingVC.h"

#include <algorithm>

#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWShowLabel.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWPingTwoVC.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const UIColor kPingGrey = UIColor::rgb(85, 85, 85);

std::string textOf(const Value& entry, const char* key) { return shownText(entry, key); }
int64_t numberOf(const Value& entry, const char* key) { return integerOf(member(entry, key)); }

// A page of the user centre's web view over the board.
void openWebPage(const std::weak_ptr<UIViewController>& from, const std::string& title, const char* path) {
    auto page = from.lock();
    if (!page) return;
    auto web = std::make_shared<XWSuWebVC>();
    web->name = title;
    web->url = UrlTable::entry(UrlTable::kApiBase) + path;
    web->isShowSuperVc = true;
    pushPage(*page, web);
}
} // namespace

std::shared_ptr<XWPingModel> XWPingModel::fromReply(const Value& entry) {
    auto model = std::make_shared<XWPingModel>();
    model->full_name = textOf(entry, "full_name");
    model->content = textOf(entry, "content");
    model->createtime = textOf(entry, "createtime");
    model->plpic = textOf(entry, "plpic");
    model->avatar = textOf(entry, "avatar");
    model->vippic = textOf(entry, "vippic");
    model->goldcoin = textOf(entry, "goldcoin");
    model->number_reply = numberOf(entry, "number_reply");
    model->good = numberOf(entry, "good");
    model->isgood = numberOf(entry, "isgood");
    model->level = numberOf(entry, "level");
    model->Id = numberOf(entry, "id");
    const Value* badge = member(entry, "paypic");
    if (badge && badge->getType() == Value::Type::MAP) model->paypic = badge->asValueMap();
    return model;
}

double XWPingModel::headH() {
    if (_headH != 0) return _headH;
    const float width = UIScreen::mainScreen()->bounds().size.width - 32;
    _headH = static_cast<double>(getHeightWithText(content, width, 13)) + 147.5;
    return _headH;
}

void XWTapImageView::touchesEnded(const Vec2& point) {
    if (!pointInside(convertFromScreen(point)) || !onTap) return;
    const auto keep = shared_from_this();
    const std::function<void()> action = onTap;
    action();
}

void showLike(const XWPingViews& v, const XWPingModel& model) {
    if (v.countL) v.countL->setText(std::to_string(model.good));
    if (v.goodIcon) v.goodIcon->setImage(sdkImageNamed("xw_tab_ping_good" + std::to_string(model.isgood) + ".png"));
    if (v.goodBtn) v.goodBtn->setEnabled(model.isgood == 0);
}

void fillPingViews(const XWPingViews& v, const XWPingModel& model) {
    setGameIconWithUrlStr(*v.iconView, model.avatar, "xw_noPic.png");
    v.nameL->setText(model.full_name);
    v.timeL->setText(model.createtime);
    v.showL->setText(model.content);
    showLike(v, model);
    if (v.goldView) {
        v.goldView->setHidden(model.level < 1);
        if (model.level >= 1) {
            v.goldPic->setImage(sdkImageNamed("xw_tab_ping_gold" + std::to_string(model.level) + ".png"));
            v.goldL->setText("奖励" + model.goldcoin + "金币");
            v.goldL->setTextColor(colorWithHexString(model.level == 1 ? "#6137E7" : "#e6a04d"));
        }
    }
    // Badges of an earlier record of a reused row go first.
    v.vipPic->setHidden(model.vippic.empty());
    v.vipPic->setImage(nullptr);
    if (!model.vippic.empty()) setGameIconWithUrlStr(*v.vipPic, model.vippic, "");
    v.payPic->setHidden(model.paypic.empty());
    v.payPic->setImage(nullptr);
    if (!model.paypic.empty()) {
        *v.payPicLeft = v.vipPic->hidden() ? 5 : 60;
        setGameIconWithUrlStr(*v.payPic, shownText(Value(model.paypic), "pic"), "");
    }
}

void likeComment(const PingPtr& model, const std::weak_ptr<UIView>& view,
                 const std::function<void(UIView&)>& showLiked) {
    if (!model) return;
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    putText(fields, "appid", state->appID());
    fields["comments_id"] = Value(std::to_string(model->Id));
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        "Sdkcomments/good", fields,
        [model, view, showLiked](const Value& reply) {
            if (integerOf(member(reply, "a")) != 1) return;
            model->isgood = 1;
            model->good += 1;
            if (auto shown = view.lock()) showLiked(*shown);
        },
        [](const std::string&) {});
}

void tiltRibbon(UIView& picture, UIView& text) {
    constexpr float kTilt = -0.78539816f; // -pi/4
    picture.setRotation(kTilt);
    text.setRotation(kTilt);
}

void openTitleLevels(const std::weak_ptr<UIViewController>& page) {
    openWebPage(page, "用户头衔等级说明", "Agreement/tx");
}

XWPingCell::XWPingCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    bgView = UIView::make();
    bgView->setBackgroundColor(UIColor::white());
    iconView = UIImageView::make();
    iconView->setCornerRadius(20);
    iconView->setClipsToBounds(true);
    nameL = UILabel::make();
    nameL->setFont(UIFont::boldSystem(14));
    nameL->setTextColor(UIColor::rgb(51, 51, 51));
    timeL = UILabel::make();
    timeL->setFont(UIFont::system(11));
    timeL->setTextColor(UIColor::rgb(153, 153, 153));
    showL = UILabel::make();
    showL->setFont(UIFont::system(13));
    showL->setTextColor(UIColor::rgb(59, 59, 59));
    showL->setNumberOfLines(0);
    goodBtn = UIButton::make();
    goodIcon = UIImageView::make();
    goodIcon->setUserInteractionEnabled(false);
    numberL = UILabel::make();
    numberL->setFont(UIFont::system(12));
    numberL->setTextColor(UIColor::rgb(153, 153, 153));
    numberL->setUserInteractionEnabled(false);
    goldView = UIView::make();
    goldView->setBackgroundColor(UIColor::clear());
    goldPicView = UIImageView::make();
    goldL = UILabel::make();
    goldL->setFont(UIFont::system(10));
    vipPic = UIImageView::make();
    payPic = std::make_shared<XWTapImageView>();
    for (const ViewPtr& v : std::vector<ViewPtr>{iconView, nameL, timeL, showL, goodBtn, goldView, vipPic, payPic})
        bgView->addSubview(v);
    goodBtn->addSubview(goodIcon);
    goodBtn->addSubview(numberL);
    goldView->addSubview(goldPicView);
    goldView->addSubview(goldL);
    tiltRibbon(*goldPicView, *goldL);
    // The row owns the parts whose actions call it.
    goodBtn->onTap = [this](UIButton*) { doGoodBtnClick(); };
    payPic->onTap = [this] { goToWebVc(); };
}

XWPingViews XWPingCell::outlets() {
    XWPingViews v;
    v.iconView = iconView.get();
    v.nameL = nameL.get();
    v.timeL = timeL.get();
    v.showL = showL.get();
    v.goodBtn = goodBtn.get();
    v.countL = numberL.get();
    v.goodIcon = goodIcon.get();
    v.goldView = goldView.get();
    v.goldL = goldL.get();
    v.goldPic = goldPicView.get();
    v.vipPic = vipPic.get();
    v.payPic = payPic.get();
    v.payPicLeft = &payPicLeft;
    return v;
}

void XWPingCell::setModel(const PingPtr& record) {
    // The card goes in once the row has its shared owner.
    if (!_attached) {
        _attached = true;
        addSubview(bgView);
    }
    model = record;
    if (record) fillPingViews(outlets(), *record);
}

void XWPingCell::doGoodBtnClick() {
    const PingPtr liked = model;
    likeComment(liked, weak_from_this(), [liked](UIView& view) {
        auto& cell = static_cast<XWPingCell&>(view);
        if (cell.model == liked) showLike(cell.outlets(), *liked);
    });
}

void XWPingCell::goToWebVc() { openTitleLevels(myVC); }

float XWPingCell::heightFor(const XWPingModel& model, float width) {
    return 6 + 58 + getHeightWithText(model.content, width - 24 - 72, 13) + 12 + 6;
}

void XWPingCell::layoutSubviews() {
    if (!_attached) {
        _attached = true;
        addSubview(bgView);
    }
    const float w = bounds().size.width, h = bounds().size.height, inner = w - 24;
    bgView->setFrame(Rect(12, 6, inner, h - 12));
    setShadowWithRadius(*bgView, 10);
    iconView->setFrame(Rect(12, 12, 40, 40));
    const float nameW = std::min(nameL->sizeThatFits(Size()).width, std::max(0.0f, inner - 260));
    nameL->setFrame(Rect(60, 12, nameW, 20));
    vipPic->setFrame(Rect(60 + nameW + 5, 14, 50, 16));
    payPic->setFrame(Rect(60 + nameW + payPicLeft, 14, 50, 16));
    timeL->setFrame(Rect(60, 34, 160, 16));
    showL->setFrame(Rect(60, 58, inner - 72, std::max(0.0f, h - 12 - 58 - 12)));
    goodBtn->setFrame(Rect(inner - 70, 12, 60, 24));
    goodIcon->setFrame(Rect(4, 4, 16, 16));
    numberL->setFrame(Rect(24, 0, 36, 24));
    goldView->setFrame(Rect(inner - 100, h - 12 - 24, 96, 20));
    goldPicView->setFrame(Rect(0, 0, 20, 20));
    goldL->setFrame(Rect(22, 0, 74, 20));
}

std::shared_ptr<XWInputView> XWPingListVC::inputView() {
    if (_inputView) return _inputView;
    _inputView = XWInputView::make();
    _inputView->delegate = std::dynamic_pointer_cast<XWPingListVC>(shared_from_this());
    return _inputView;
}

void XWPingListVC::inputViewDidClickSendButton(XWInputView* bar) {
    const std::string text = bar->plainText();
    bar->clearText();
    doCommitWithText(text);
}

void XWPingListVC::doCommitWithText(const std::string& text) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "gid", state->gameID());
    putText(fields, "username", state->userName());
    putText(fields, "appid", state->appID());
    fields["content"] = Value(text);
    addCommitFields(fields);
    putText(fields, "cpsId", state->chanelid());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        "Sdkcomments/commit", fields,
        [weak](const Value& reply) {
            if (auto page = weak.lock()) ZVNMessage::showMessage(replyText(&reply, "b"), page->view());
        },
        [weak, text](const std::string&) {
            auto page = std::static_pointer_cast<XWPingListVC>(weak.lock());
            if (!page) return;
            ZVNMessage::showMessage(std::string(kServerErrorText), page->view());
            // Not sent: the text comes back, unless something new was typed meanwhile.
            auto bar = page->inputView();
            if (bar->plainText().empty() && !text.empty()) bar->textView()->setText(text);
        });
}

void XWPingListVC::loadComments(const std::string& path, bool firstPage, bool endRefusedPull) {
    const auto append = [](XWPingListVC& page, const ValueVector& list) {
        for (const Value& entry : list) page.rows.push_back(XWPingModel::fromReply(entry));
    };
    if (firstPage) {
        loadFirstPage(path, pageFields(1), [append, endRefusedPull](XWRefreshViewController& base, const Value& reply) {
            auto& page = static_cast<XWPingListVC&>(base);
            if (integerOf(member(reply, "a")) != 1) {
                ZVNMessage::showMessage(replyText(&reply, "b"), page.view());
                if (endRefusedPull) page.tableViewDidFinishTriggerHeader(true, false);
                return false;
            }
            const Value lists = replyMember(&reply, "c");
            page.rows.clear();
            if (const ValueVector* list = listOf(lists, "lists")) append(page, *list);
            page.page = pageNumberOf(lists, "now_page");
            page.totalPage = pageNumberOf(lists, "total_page");
            page.setShowRefreshFooter(true);
            return true;
        });
        return;
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    loadNextPage(
        path,
        [weak](int pagecode) {
            auto page = std::static_pointer_cast<XWPingListVC>(weak.lock());
            return page ? page->pageFields(pagecode) : ValueMap();
        },
        [append](XWRefreshViewController& base, const Value& reply) {
            auto& page = static_cast<XWPingListVC&>(base);
            const Value lists = replyMember(&reply, "c");
            const ValueVector* list = listOf(lists, "lists");
            // A reply without rows is no page: the same page is asked for again.
            if (!list) return false;
            append(page, *list);
            if (hasValue(member(lists, "now_page"))) page.page = pageNumberOf(lists, "now_page");
            return true;
        });
}

void XWPingVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clear());
    picView = std::make_shared<XWTapImageView>();
    picView->setImage(sdkImageNamed("xw_tab_ping_topPic.png"));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWPingVC>(weak.lock()); };
    picView->onTap = [self] {
        if (auto page = self()) page->goToRoleVC();
    };
    view()->addSubview(picView);
    flag = 1;
    menuArr = {kSortTitles[0], kSortTitles[1]};

    const float screenW = UIScreen::mainScreen()->bounds().size.width;
    topView = UIView::make(Rect(0, 0, view()->bounds().size.width, 30));
    topView->setBackgroundColor(UIColor::clear());
    auto title = UILabel::make(Rect(16, 0, 100, 30));
    title->setText("游戏点评");
    title->setTextColor(UIColor::black());
    title->setFont(UIFont::boldSystem(15));
    topView->addSubview(title);
    menu = DropDownMenu::make(Rect(screenW - 80 - 16, 0, 80, 30));
    menu->setBackgroundColor(UIColor::clear());
    menu->setTitle(kSortTitles[1]);
    menu->setTitleFont(UIFont::boldSystem(12));
    menu->setTitleColor(kPingGrey);
    menu->setTitleLeftInset(15);
    menu->setArrowImage(sdkImageNamed("xw_tab_autoArrow.png"), Size(15, 15));
    menu->setOptionFont(UIFont::system(12));
    menu->setOptionColors(kPingGrey, UIColor::rgb(240, 240, 240), UIColor::white());
    menu->numberOfOptions = [] { return 2L; };
    menu->heightForOption = [](long) { return 30.0f; };
    menu->titleForOption = [self](long index) {
        auto page = self();
        return page && index >= 0 && index < static_cast<long>(page->menuArr.size())
                   ? page->menuArr[static_cast<size_t>(index)]
                   : std::string();
    };
    menu->didSelectOption = [self](long index) {
        if (auto page = self()) page->chooseSort(index);
    };
    topView->addSubview(menu);
    view()->addSubview(topView);
    tableView()->setBackgroundColor(UIColor::clear());
    setShowRefreshHeader(true);
    setUpList<XWPingCell>(44);
    // Last: above the table.
    view()->addSubview(inputView());
    viewWillLayoutSubviews();
}

void XWPingVC::viewWillLayoutSubviews() {
    const float w = view()->bounds().size.width, h = view()->bounds().size.height;
    auto bar = inputView();
    const float barH = bar->heightThatFits();
    // Editing, the bar rides on the keyboard: only a resting bar goes to the bottom.
    if (!bar->isFirstResponder()) bar->setFrame(Rect(0, h - barH, w, barH));
    picView->setFrame(Rect(0, 0, w, 44));
    topView->setFrame(Rect(0, 44 + 10, w, 30));
    const float top = topView->frame().getMaxY();
    tableView()->setFrame(Rect(0, top, w, std::max(0.0f, (h - barH) - top)));
}

ValueMap XWPingVC::pageFields(int pagecode) const {
    ValueMap fields = userCentreFields();
    fields["px"] = Value(flag);
    fields["pagecode"] = Value(pagecode);
    return fields;
}

void XWPingVC::tableViewDidTriggerHeaderRefresh() { loadComments("Sdkcomments/get", true, true); }

void XWPingVC::tableViewDidTriggerFooterRefresh() { loadComments("Sdkcomments/get", false, true); }

CellPtr XWPingVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWPingCell::kIdentifier);
    auto ping = std::dynamic_pointer_cast<XWPingCell>(cell);
    if (ping && row >= 0 && row < numberOfRows()) {
        ping->setModel(rows[static_cast<size_t>(row)]);
        ping->setMyVC(shared_from_this());
    }
    return cell;
}

float XWPingVC::heightForRow(long row) {
    if (row < 0 || row >= numberOfRows()) return 0;
    return XWPingCell::heightFor(*rows[static_cast<size_t>(row)], tableView()->frame().size.width);
}

void XWPingVC::didSelectRow(long row) {
    if (row < 0 || row >= numberOfRows()) return;
    auto thread = std::make_shared<XWPingTwoVC>();
    thread->setHeadModel(rows[static_cast<size_t>(row)]);
    pushPage(*this, thread);
}

void XWPingVC::goToRoleVC() { openWebPage(weak_from_this(), "评论规则", "Agreement/yz"); }

void XWPingVC::chooseSort(long index) {
    if (index < 0 || index >= static_cast<long>(menuArr.size())) return;
    flag = static_cast<int>(index);
    menu->setTitle(menuArr[static_cast<size_t>(index)]);
    tableViewDidTriggerHeaderRefresh();
}

} // namespace publisher
} // namespace talvik2d
