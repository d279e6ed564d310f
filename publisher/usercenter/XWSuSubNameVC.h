#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITableView.h"
#include "device/linux/views/UIViewController.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// One sub-account of the signed-in account.
struct XWSuSubNameModel {
    std::string rolename, zonename, rolelevel, lasttime, nickname, username;
    bool isShow = false;
    static XWSuSubNameModel fromReply(const Value& record);
    bool wasLast() const;
};

class XWSuSuNameCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWSuSuNameCell";
    XWSuSuNameCell();
    void setModel(const XWSuSubNameModel& model);
    void setBtnIsShow(bool show);
    void doBtnClick();
    void layoutSubviews() override;

    XWSuSubNameModel model;
    long indexPath = 0;
    // The row and its new details state: the page keeps the state in its model and lays the row out again.
    std::function<void(long row, bool isShow)> doRefreshBlock;
    float btnBottom = 10;
    std::shared_ptr<viewkit::UIView> bgView, titlesView;
    std::shared_ptr<viewkit::UILabel> nameL, lastL, roleL, levelL, serverL;
    std::shared_ptr<viewkit::UIButton> btn;
};

// "小号管理": the account's sub-accounts, with their roles on demand; adds and renames them, and signs out.
class XWSuSubNameVC : public viewkit::UIViewController {
public:
    static constexpr size_t kMaxNameUnits = 8;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void loadData();
    void addSubName();
    void addSubNameWithName(const std::string& name);
    void showEditSubnameAlterWithModel(long row);
    void doEditSubNameWithModel(long row, const std::string& nickname);
    void doLogout();
    // Whether a typed name may be sent: 1 to 8 UTF-16 code units.
    static bool isValidName(const std::string& name);
    // The dialog now open (none after it closed).
    std::shared_ptr<viewkit::UIAlertController> openDialog() const { return _dialog.lock(); }

    std::string iconUrl;
    std::function<void()> logoutBlock;
    std::vector<XWSuSubNameModel> dataSource;
    std::shared_ptr<viewkit::UIImageView> iconView;
    std::shared_ptr<viewkit::UILabel> nameL;
    std::shared_ptr<viewkit::UITableView> tableView;
    std::shared_ptr<viewkit::UIButton> addBtn, logoutBtn;

private:
    void showNameDialog(const std::string& title, const std::function<void(const std::string&)>& send);
    void placeViews();
    std::weak_ptr<viewkit::UIAlertController> _dialog;
};

} // namespace publisher
} // namespace talvik2d
