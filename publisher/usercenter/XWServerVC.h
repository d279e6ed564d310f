#pragma once

#include "device/linux/views/UIImageView.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

class XWServerCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWServerCell";
    XWServerCell();
    void setDic(const Value& entry);
    void layoutSubviews() override;

    Value dic;
    std::shared_ptr<viewkit::UILabel> statusL, timeL, serverL;
    std::shared_ptr<viewkit::UIImageView> pointIcon;
};

// The game's server openings page by page (no pull-down); when servers open dynamically an explanation
// stands above the list.
class XWServerVC : public XWRefreshViewController {
public:
    static constexpr float kHeadHeight = 80;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(dataSource.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    // The explanation, made on first use; shown above the table while the first page says "auto".
    std::shared_ptr<viewkit::UIView> headView();
    bool showsHeadView() const { return _headView && _headView->superview(); }

protected:
    void firstPageArrived(const Value& reply) override;

private:
    std::shared_ptr<viewkit::UIView> _headView;
};

} // namespace publisher
} // namespace talvik2d
