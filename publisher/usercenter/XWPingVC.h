#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/linux/views/DropDownMenu.h"
#include "device/linux/views/UIImageView.h"
#include "publisher/usercenter/XWInputView.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

// One comment (or reply) of the board, shared by the board's row and the thread it opens, so a like in
// either shows in both.
struct XWPingModel {
    std::string full_name, content, createtime, plpic, avatar, vippic, goldcoin;
    int64_t number_reply = 0, good = 0, isgood = 0, level = 0, Id = 0;
    // The title badge: its "pic" member is the picture's address; no members, no badge.
    ValueMap paypic;

    static std::shared_ptr<XWPingModel> fromReply(const Value& entry);
    // The thread's head height: the text measured once at the screen's width less 32, plus 147.5.
    double headH();

private:
    double _headH = 0;
};
using PingPtr = std::shared_ptr<XWPingModel>;

// An image view that takes taps.
class XWTapImageView : public viewkit::UIImageView {
public:
    std::function<void()> onTap;
    void touchesBegan(const Vec2&) override {}
    void touchesEnded(const Vec2& point) override;
};

// The views a comment shows itself in; the like and ribbon views are missing from a reply row.
struct XWPingViews {
    viewkit::UIImageView* iconView = nullptr;
    viewkit::UILabel *nameL = nullptr, *timeL = nullptr, *showL = nullptr;
    viewkit::UIButton* goodBtn = nullptr;
    viewkit::UILabel* countL = nullptr;
    viewkit::UIImageView* goodIcon = nullptr;
    viewkit::UIView* goldView = nullptr;
    viewkit::UILabel* goldL = nullptr;
    viewkit::UIImageView* goldPic = nullptr;
    viewkit::UIImageView *vipPic = nullptr, *payPic = nullptr;
    float* payPicLeft = nullptr;
};
void fillPingViews(const XWPingViews& views, const XWPingModel& model);
// Turns the ribbon's picture and text by -45 degrees, so that the ribbon lies across the card's corner.
void tiltRibbon(viewkit::UIView& picture, viewkit::UIView& text);
// The liked state of a comment: the count, the icon and the button.
void showLike(const XWPingViews& views, const XWPingModel& model);
// Likes the comment once; on success the record counts it and the view, when it still shows that record,
// shows it.
void likeComment(const PingPtr& model, const std::weak_ptr<viewkit::UIView>& view,
                 const std::function<void(viewkit::UIView&)>& showLiked);
// The page of the user titles, pushed on the navigation of the page.
void openTitleLevels(const std::weak_ptr<viewkit::UIViewController>& page);

// The board's row: a card with the avatar, name, time, text, the like button, the level ribbon and badges.
class XWPingCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWPingCell";
    XWPingCell();
    void setModel(const PingPtr& record);
    void setMyVC(const std::shared_ptr<viewkit::UIViewController>& page) { myVC = page; }
    void doGoodBtnClick();
    void goToWebVc();
    void layoutSubviews() override;
    // The row's height for a comment at the table's width.
    static float heightFor(const XWPingModel& model, float width);
    XWPingViews outlets();

    PingPtr model;
    std::weak_ptr<viewkit::UIViewController> myVC;
    std::shared_ptr<viewkit::UIView> bgView, goldView;
    std::shared_ptr<viewkit::UIImageView> iconView, goodIcon, goldPicView, vipPic;
    std::shared_ptr<XWTapImageView> payPic;
    std::shared_ptr<viewkit::UILabel> nameL, timeL, showL, numberL, goldL;
    std::shared_ptr<viewkit::UIButton> goodBtn;
    float payPicLeft = 5;

private:
    bool _attached = false;
};

// What the comment board and a thread share: their records, the input bar and the sending of its text.
class XWPingListVC : public XWRefreshViewController, public XWInputViewDelegate {
public:
    std::shared_ptr<XWInputView> inputView();
    bool answersSendButton() const override { return true; }
    void inputViewDidClickSendButton(XWInputView* bar) override;
    virtual void doCommitWithText(const std::string& text);
    long numberOfRows() override { return static_cast<long>(rows.size()); }

    std::vector<PingPtr> rows;

protected:
    // "pid" of a reply; none for a new comment.
    virtual void addCommitFields(ValueMap&) const {}
    // The first and next page of the path; a refused first page says why (and ends the pull when asked).
    void loadComments(const std::string& path, bool firstPage, bool endRefusedPull);
    virtual ValueMap pageFields(int pagecode) const = 0;

private:
    std::shared_ptr<XWInputView> _inputView;
};

// The game's comment board, the strategy tab's second page: sorted by time or popularity, liked, written,
// each opening its thread.
class XWPingVC : public XWPingListVC {
public:
    static constexpr const char* kSortTitles[2] = {"按时间", "按热度"};
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    float heightForRow(long row) override;
    void didSelectRow(long row) override;
    void goToRoleVC();
    void chooseSort(long index);

    int flag = 1;
    std::vector<std::string> menuArr;
    std::shared_ptr<viewkit::UIView> topView;
    std::shared_ptr<viewkit::DropDownMenu> menu;
    std::shared_ptr<XWTapImageView> picView;

protected:
    ValueMap pageFields(int pagecode) const override;
};

} // namespace publisher
} // namespace talvik2d
