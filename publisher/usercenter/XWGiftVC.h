#pragma once

#include <functional>

#include "device/linux/views/UIButton.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

class XWGiftCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWGiftCell";
    XWGiftCell();
    void setDic(const Value& entry);
    void layoutSubviews() override;
    // A claimed pack copies its code; another is claimed, and a granted claim calls doRefrsh.
    void doBtnClick();
    bool claimed() const;

    Value dic;
    std::shared_ptr<viewkit::UILabel> nameL, showL, timeL;
    std::shared_ptr<viewkit::UIButton> btn;
    std::function<void()> doRefrsh;
};

// The game's gift packs of one kind (the kind buttons' tags from 10 up), claimed or copied row by row. Not
// paged: the list comes whole, at first display, on a kind change and after a granted claim.
class XWGiftVC : public XWRefreshViewController {
public:
    static constexpr float kRowHeight = 120;
    static constexpr float kKindsHeight = 44;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void doBtnClick(viewkit::UIButton* button);
    void loadData();
    long numberOfRows() override { return static_cast<long>(dataSource.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;

    std::shared_ptr<viewkit::UIScrollView> scrollView;
    std::shared_ptr<viewkit::UIView> giftView, btnsView;
    std::shared_ptr<viewkit::UIButton> oneBtn;
    std::weak_ptr<viewkit::UIButton> nowBtn;
    float tableViewH = 0;
};

} // namespace publisher
} // namespace talvik2d
