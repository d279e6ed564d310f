#pragma once

#include "device/linux/views/UIImageView.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

class XWStrategyCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWStrategyCell";
    XWStrategyCell();
    void setDic(const Value& entry);
    void layoutSubviews() override;

    Value dic;
    std::shared_ptr<viewkit::UIView> bgView;
    std::shared_ptr<viewkit::UILabel> nameL, timeL;
    std::shared_ptr<viewkit::UIImageView> picView;
};

// The guides of the game, page by page; a tap opens the article in the user centre's web page.
class XWStrategyVC : public XWRefreshViewController {
public:
    static constexpr const char* kEmptyText = "此游戏暂无攻略，敬请期待哦~";

    void viewDidLoad() override;
    void viewWillLayoutSubviews();
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(dataSource.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void didSelectRow(long row) override;
    // The empty state, made on first use.
    std::shared_ptr<viewkit::UIView> tempView();

private:
    ValueMap parameters(int pagecode) const;
    std::shared_ptr<viewkit::UIView> _tempView;
};

} // namespace publisher
} // namespace talvik2d
