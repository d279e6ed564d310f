#pragma once

#include <functional>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UITextField.h"
#include "device/linux/views/UITableView.h"
#include "device/linux/views/UIViewController.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// One sub-account of the signed-in account.
struct XWSubViewModel {
    Value xiaohao_id;
    std::string nickname, username, sign, login_time;
    bool lasttime = false;
    static XWSubViewModel fromMap(const ValueMap& map);
    // The maps of a list; other members are left out.
    static std::vector<XWSubViewModel> listFrom(const Value* list);
};

class XWSubViewCell : public viewkit::UITableViewCell {
public:
    XWSubViewCell();
    std::shared_ptr<viewkit::UILabel> nameL, lastL;
};

// The sub-account chooser on the sign-in panel: the account, its sub-accounts, adding one, and the choice,
// which the platform's sign-in log must accept.
class XWSubView : public viewkit::UIView {
public:
    static std::shared_ptr<XWSubView> make();
    XWSubView();
    void awakeFromNib();
    void loadData();
    void addSub();
    void addSubNameWithName(const std::string& name);
    void checkLoginDataWithModel(const XWSubViewModel& model);
    void showAlterWithTitle(const std::string& message);
    void doLogout();
    void choose(long row);

    std::weak_ptr<viewkit::UIViewController> myVC;
    std::function<void(const XWSubViewModel&)> loginBlock;
    std::shared_ptr<viewkit::UITableView> tableView;
    std::vector<XWSubViewModel> dataSource;
    std::shared_ptr<viewkit::UILabel> nameL;
    std::shared_ptr<viewkit::UIImageView> iconView;
    std::shared_ptr<viewkit::UIButton> addBtn;
    // The alert shown now (the add dialog or the refusal), for the keyboard and tests.
    std::weak_ptr<viewkit::UIViewController> shownAlert;
    // The add dialog's text (its one field).
    std::shared_ptr<viewkit::UITextField> addField;
};

} // namespace publisher
} // namespace talvik2d
