#pragma once

#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

// One reservable game of the platform.
struct XWSuOrderModel {
    int64_t gid = 0, downloadnum = 0;
    std::string pic1, welfare, booking, box_discount, gamesize, gamename;
    std::vector<std::string> fuli;
    static XWSuOrderModel fromReply(const Value& record);
};

class XWSuOrderCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWSuOrderCell";
    static constexpr int kFirstTagLabel = 10;
    XWSuOrderCell();
    void setModel(const XWSuOrderModel& model);
    void layoutSubviews() override;

    XWSuOrderModel model;
    std::shared_ptr<viewkit::UIImageView> iconView;
    std::shared_ptr<viewkit::UILabel> nameL, showL, tagL;
};

// The platform's reservable games (or, mine, the player's reservations), page by page; a row sends the
// player to the box application's download page.
class XWSuOrderVC : public XWRefreshViewController {
public:
    explicit XWSuOrderVC(bool mine = false) : _mine(mine) {}
    void viewDidLoad() override;
    void viewWillAppear() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(models.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void didSelectRow(long row) override;
    void goToMyOrderVc();
    bool isMine() const { return _mine; }
    std::shared_ptr<viewkit::UIButton> navBtn();

    std::vector<XWSuOrderModel> models;

private:
    const char* path() const { return _mine ? "Sdkhome/mybookinglist" : "Sdkhome/bookinglist"; }
    ValueMap parameters(int pagecode) const;
    void placeTable();
    bool _mine;
    std::shared_ptr<viewkit::UIButton> _navBtn;
};

// "我的预约": the same list of the player's own reservations.
class XWSuMyOrderVC : public XWSuOrderVC {
public:
    XWSuMyOrderVC() : XWSuOrderVC(true) {}
};

} // namespace publisher
} // namespace talvik2d
