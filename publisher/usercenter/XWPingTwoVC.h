#pragma once

#include "publisher/usercenter/XWPingVC.h"

namespace talvik2d {
namespace publisher {

// The comment at the top of its thread, with its like button and level ribbon.
class XWPingTwoHead : public viewkit::UIView {
public:
    XWPingTwoHead();
    void setModel(const PingPtr& record);
    void setMyVC(const std::shared_ptr<viewkit::UIViewController>& page) { myVC = page; }
    void doGoodBtnClick();
    void goToWebVc() { openTitleLevels(myVC); }
    void layoutSubviews() override;
    XWPingViews outlets();

    PingPtr model;
    std::weak_ptr<viewkit::UIViewController> myVC;
    std::shared_ptr<viewkit::UIImageView> iconView, goodPic, goldPic, vipPic;
    std::shared_ptr<XWTapImageView> payPic;
    std::shared_ptr<viewkit::UILabel> nameL, timeL, showL, goodL, goldL;
    std::shared_ptr<viewkit::UIButton> goodBtn;
    std::shared_ptr<viewkit::UIView> goldView;
    float payPicLeft = 5;

private:
    void attachParts();
    bool _attached = false;
};

// A reply of the thread: avatar, name, time, text and badges.
class XWPingTwoCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWPingTwoCell";
    XWPingTwoCell();
    void setModel(const PingPtr& record);
    void setMyVC(const std::shared_ptr<viewkit::UIViewController>& page) { myVC = page; }
    void goToWebVc() { openTitleLevels(myVC); }
    void layoutSubviews() override;
    static float heightFor(const XWPingModel& model, float width);
    XWPingViews outlets();

    PingPtr model;
    std::weak_ptr<viewkit::UIViewController> myVC;
    std::shared_ptr<viewkit::UIImageView> iconView, vipPic;
    std::shared_ptr<XWTapImageView> payPic;
    std::shared_ptr<viewkit::UILabel> nameL, timeL, showL;
    float payPicLeft = 5;

private:
    void attachParts();
    bool _attached = false;
};

// A comment's thread: the comment, its replies page by page, and the bar that answers it.
class XWPingTwoVC : public XWPingListVC {
public:
    void setHeadModel(const PingPtr& record) { headModel = record; }
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewWillLayoutSubviews() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    float heightForRow(long row) override;
    std::shared_ptr<XWPingTwoHead> headView();

    PingPtr headModel;

protected:
    ValueMap pageFields(int pagecode) const override;
    void addCommitFields(ValueMap& fields) const override;

private:
    std::shared_ptr<XWPingTwoHead> _headView;
};

} // namespace publisher
} // namespace talvik2d
