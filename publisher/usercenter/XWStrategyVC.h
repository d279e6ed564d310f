#pragma once

#include "device/linux/views/UIImageView.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

class XWStrategyCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWStrategyCell";
    XWStrategyCell() : XWStrategyCell(kIdentifier) {}
    virtual void setDic(const Value& entry);
    void layoutSubviews() override;

    Value dic;
    std::shared_ptr<viewkit::UIView> bgView;
    std::shared_ptr<viewkit::UILabel> nameL, timeL;
    std::shared_ptr<viewkit::UIImageView> picView;

protected:
    explicit XWStrategyCell(const char* identifier);
};

// A post with its tag ("flag" on its "flag_color").
class XWActivityCell : public XWStrategyCell {
public:
    static constexpr const char* kIdentifier = "XWActivityCell";
    XWActivityCell();
    void setDic(const Value& entry) override;
    void layoutSubviews() override;

    std::shared_ptr<viewkit::UILabel> tagL;
};

// The game's posts page by page, with an empty state; a tap opens the post in the user centre's web page.
class XWPostListVC : public XWRefreshViewController {
public:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(dataSource.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void didSelectRow(long row) override;
    // The empty state, made on first use.
    std::shared_ptr<viewkit::UIView> tempView();

protected:
    virtual const char* path() const = 0;
    virtual const char* emptyText() const = 0;
    virtual const char* cellIdentifier() const = 0;
    // Its cells and controls, then the first load.
    virtual void setUpRows() = 0;
    void firstPageArrived(const Value& reply) override;

private:
    ValueMap parameters(int pagecode) const;
    std::shared_ptr<viewkit::UIView> _tempView;
};

// The guides of the game.
class XWStrategyVC : public XWPostListVC {
public:
    static constexpr const char* kEmptyText = "此游戏暂无攻略，敬请期待哦~";

protected:
    const char* path() const override { return "Sdkdetail/gonglue"; }
    const char* emptyText() const override { return kEmptyText; }
    const char* cellIdentifier() const override { return XWStrategyCell::kIdentifier; }
    void setUpRows() override { setUpList<XWStrategyCell>(243); }
};

// The game's activities, the welfare container's second page.
class XWActivityVC : public XWPostListVC {
public:
    static constexpr const char* kEmptyText = "此游戏暂无活动，敬请期待哦~";

protected:
    const char* path() const override { return "Sdkdetail/gameActivity"; }
    const char* emptyText() const override { return kEmptyText; }
    const char* cellIdentifier() const override { return XWActivityCell::kIdentifier; }
    // Pulled down, it loads the first page again.
    void setUpRows() override {
        setShowRefreshHeader(true);
        setUpList<XWActivityCell>(243);
    }
};

} // namespace publisher
} // namespace talvik2d
