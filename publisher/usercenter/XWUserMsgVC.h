#pragma once

#include <functional>
#include <string>

#include "device/linux/views/UIImageView.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

// One message of the platform to the player.
struct XWUserMsgModel {
    int64_t msgId = 0;
    std::string status, title, content, addtime, url;
    static XWUserMsgModel fromReply(const Value& record);
    bool isRead() const;
};

class XWUserMsgCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWUserMsgCell";
    XWUserMsgCell();
    void setModel(const XWUserMsgModel& model);
    void layoutSubviews() override;

    XWUserMsgModel model;
    std::shared_ptr<viewkit::UIImageView> iconView;
    std::shared_ptr<viewkit::UILabel> nameL, timeL, showL;
    std::shared_ptr<viewkit::UIView> pointView;
};

// The message centre: the player's messages page by page; opening an unread one marks it read.
class XWUserMsgVC : public XWRefreshViewController {
public:
    void viewDidLoad() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(models.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void didSelectRow(long row) override;
    void readNewsWithModel(long row);

    std::vector<XWUserMsgModel> models;
    // Lowers the account page's unread count once a message was read.
    std::function<void()> refreshBlock;

private:
    ValueMap listParameters(int pagecode) const;
    void appendModels(const Value& reply);
};

} // namespace publisher
} // namespace talvik2d
