#include "publisher/usercenter/XWSuSubNameVC.h"

#include "device/linux/TextInputUnits.h"
#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UITextField.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const UIColor kSubNameGrey = UIColor::rgb(51, 51, 51);

std::shared_ptr<UILabel> subNameLabelIn(const ViewPtr& parent, const Rect& frame, float size, const UIColor& colour) {
    auto l = UILabel::make(frame);
    l->setFont(UIFont::system(size));
    l->setTextColor(colour);
    parent->addSubview(l);
    return l;
}
} // namespace

XWSuSubNameModel XWSuSubNameModel::fromReply(const Value& record) {
    XWSuSubNameModel model;
    model.rolename = shownText(record, "rolename");
    model.zonename = shownText(record, "zonename");
    model.rolelevel = shownText(record, "rolelevel");
    model.lasttime = shownText(record, "lasttime");
    model.nickname = shownText(record, "nickname");
    model.username = shownText(record, "username");
    return model;
}

bool XWSuSubNameModel::wasLast() const {
    const Value text(lasttime);
    return booleanOf(&text);
}

XWSuSuNameCell::XWSuSuNameCell() : UITableViewCell(kIdentifier) {
    setBackgroundColor(UIColor::clear());
    bgView = UIView::make();
    bgView->setBackgroundColor(UIColor::white());
    bgView->setBorderWidth(1);
    bgView->setBorderColor(colorWithHexString("#6137E7"));
    bgView->setCornerRadius(6);
    addSubview(bgView);
    nameL = subNameLabelIn(bgView, Rect(12, 10, 160, 26), 15, kSubNameGrey);
    lastL = subNameLabelIn(bgView, Rect(0, 12, 60, 20), 11, UIColor::white());
    lastL->setText("上次登录");
    lastL->setTextAlignment(TextAlignment::CENTER);
    lastL->setBackgroundColor(colorWithHexString("#6137E7"));
    lastL->setCornerRadius(4);
    btn = UIButton::make();
    btn->setImage(sdkImageNamed("xw_login_subArrow.png"));
    // Selected: the arrow turned a quarter clockwise, drawn as its own picture.
    btn->setSelectedImage(sdkImageNamed("xw_login_subArrowDown.png"));
    btn->setBackgroundColor(UIColor::clear());
    // The cell owns the button: the handler cannot outlive it.
    btn->onTap = [this](UIButton*) { doBtnClick(); };
    bgView->addSubview(btn);
    titlesView = UIView::make();
    titlesView->setBackgroundColor(UIColor::clear());
    roleL = subNameLabelIn(titlesView, Rect(0, 0, 120, 20), 12, UIColor::rgb(102, 102, 102));
    levelL = subNameLabelIn(titlesView, Rect(120, 0, 70, 20), 12, UIColor::rgb(102, 102, 102));
    serverL = subNameLabelIn(titlesView, Rect(190, 0, 110, 20), 12, UIColor::rgb(102, 102, 102));
    bgView->addSubview(titlesView);
}

void XWSuSuNameCell::layoutSubviews() {
    const Size s = bounds().size;
    bgView->setFrame(Rect(15, 5, s.width - 30, s.height - 10));
    const float w = s.width - 30;
    lastL->setFrame(Rect(w - 110, 13, 60, 20));
    btn->setFrame(Rect(w - 40, 8, 30, 30));
    titlesView->setFrame(Rect(12, s.height - 10 - btnBottom + 8, w - 24, 20));
}

void XWSuSuNameCell::setModel(const XWSuSubNameModel& value) {
    model = value;
    nameL->setText(model.nickname);
    lastL->setHidden(!model.wasLast());
    roleL->setText("角色名：" + model.rolename);
    levelL->setText("等级：" + model.rolelevel);
    serverL->setText("区服：" + model.zonename);
    setBtnIsShow(model.isShow);
}

void XWSuSuNameCell::setBtnIsShow(bool show) {
    btn->setSelected(show);
    btnBottom = show ? 40 : 10;
    titlesView->setHidden(!show);
}

void XWSuSuNameCell::doBtnClick() {
    const bool show = !btn->isSelected();
    setBtnIsShow(show);
    model.isShow = show;
    if (doRefreshBlock) {
        const auto refresh = doRefreshBlock;
        refresh(indexPath, show);
    }
}

bool XWSuSubNameVC::isValidName(const std::string& name) {
    const size_t units = textunits::utf16Length(name);
    return units >= 1 && units <= kMaxNameUnits;
}

void XWSuSubNameVC::viewDidLoad() {
    title = "小号管理";
    auto titleLabel = UILabel::make(Rect(0, 0, 120, 30));
    titleLabel->setFont(UIFont::boldSystem(18));
    titleLabel->setTextAlignment(TextAlignment::CENTER);
    titleLabel->setText("小号管理");
    titleView = titleLabel;
    view()->setBackgroundColor(colorWithHexString("#F5F5F5"));
    iconView = UIImageView::make(Rect(15, 15, 50, 50));
    iconView->setCornerRadius(25);
    iconView->setClipsToBounds(true);
    setGameIconWithUrlStr(*iconView, iconUrl, "xw_noPic.png");
    nameL = subNameLabelIn(view(), Rect(75, 28, 200, 24), 16, kSubNameGrey);
    nameL->setText(ZezerOduz::sharedInstance()->userName().value_or("(null)"));
    view()->addSubview(iconView);
    tableView = UITableView::make();
    tableView->setBackgroundColor(UIColor::clear());
    tableView->registerCell(XWSuSuNameCell::kIdentifier, [] { return std::make_shared<XWSuSuNameCell>(); });
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWSuSubNameVC>(weak.lock()); };
    tableView->numberOfRows = [self] {
        auto page = self();
        return page ? static_cast<long>(page->dataSource.size()) : 0L;
    };
    tableView->heightForRow = [self](long row) {
        auto page = self();
        if (!page || row < 0 || row >= static_cast<long>(page->dataSource.size())) return 0.0f;
        return page->dataSource[static_cast<size_t>(row)].isShow ? 96.0f : 66.0f;
    };
    tableView->cellForRow = [self](UITableView* table, long row) {
        CellPtr cell = table->dequeueReusableCell(XWSuSuNameCell::kIdentifier);
        auto page = self();
        auto sub = std::dynamic_pointer_cast<XWSuSuNameCell>(cell);
        if (!page || !sub) return cell;
        sub->setModel(page->dataSource[static_cast<size_t>(row)]);
        sub->indexPath = row;
        std::weak_ptr<UIViewController> held = page;
        sub->doRefreshBlock = [held](long at, bool show) {
            auto p = std::static_pointer_cast<XWSuSubNameVC>(held.lock());
            if (!p || at < 0 || at >= static_cast<long>(p->dataSource.size())) return;
            p->dataSource[static_cast<size_t>(at)].isShow = show;
            p->tableView->reloadData();
        };
        return cell;
    };
    tableView->didSelectRow = [self](UITableView*, long row) {
        if (auto page = self()) page->showEditSubnameAlterWithModel(row);
    };
    view()->addSubview(tableView);
    const auto button = [&](const char* caption, const UIColor& fill, const UIColor& text) {
        auto b = UIButton::make();
        b->setTitle(caption);
        b->setTitleFont(UIFont::boldSystem(15));
        b->setTitleColor(text);
        b->setBackgroundColor(fill);
        b->setCornerRadius(20);
        view()->addSubview(b);
        return b;
    };
    addBtn = button("添加小号", colorWithHexString("#6137E7"), UIColor::white());
    addBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->addSubName();
    };
    logoutBtn = button("退出登录", UIColor::white(), colorWithHexString("#6137E7"));
    logoutBtn->setBorderWidth(1);
    logoutBtn->setBorderColor(colorWithHexString("#6137E7"));
    logoutBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->doLogout();
    };
    placeViews();
    loadData();
}

void XWSuSubNameVC::viewWillAppear() { placeViews(); }

void XWSuSubNameVC::placeViews() {
    const Rect b = view()->bounds();
    tableView->setFrame(Rect(0, 80, b.size.width, std::max(0.0f, b.size.height - 80 - 70)));
    const float half = (b.size.width - 45) / 2;
    addBtn->setFrame(Rect(15, b.size.height - 60, half, 40));
    logoutBtn->setFrame(Rect(30 + half, b.size.height - 60, half, 40));
}

void XWSuSubNameVC::loadData() {
    ValueMap fields = userCentreFields();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Sdkhome/myxiaohao", fields,
        [weak](const Value* reply) {
            auto page = std::static_pointer_cast<XWSuSubNameVC>(weak.lock());
            if (!page || replyStatus(reply, "a") != 1) return;
            page->dataSource.clear();
            if (reply)
                if (const ValueVector* list = listOf(*reply, "c"))
                    for (const Value& record : *list) page->dataSource.push_back(XWSuSubNameModel::fromReply(record));
            page->tableView->reloadData();
        },
        [weak](const std::string&) {
            if (auto page = weak.lock()) ZVNMessage::showMessage(std::string("服务器错误"), page->view());
        });
}

void XWSuSubNameVC::showNameDialog(const std::string& heading, const std::function<void(const std::string&)>& send) {
    auto alert = UIAlertController::make(heading, "");
    alert->addTextField([](UITextField& field) { field.setPlaceholder("名称不能超过8个字符"); });
    alert->addAction("取消", UIAlertController::Style::DESTRUCTIVE, nullptr);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    std::weak_ptr<UITextField> field = alert->textFields().front();
    alert->addAction("确认", UIAlertController::Style::DEFAULT, [weak, field, send] {
        auto page = weak.lock();
        auto typed = field.lock();
        if (!page || !typed) return;
        endEditingIn(page->view());
        if (typed->isFirstResponder()) typed->resignFirstResponder();
        const std::string name = typed->text();
        if (!isValidName(name)) {
            ZVNMessage::showMessage(std::string("请输入有效字符"), page->view());
            return;
        }
        send(name);
    });
    _dialog = alert;
    alert->show();
}

void XWSuSubNameVC::addSubName() {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    showNameDialog("添加新小号", [weak](const std::string& name) {
        if (auto page = std::static_pointer_cast<XWSuSubNameVC>(weak.lock())) page->addSubNameWithName(name);
    });
}

void XWSuSubNameVC::addSubNameWithName(const std::string& name) {
    ProgressHUD::showHUDAddedTo(view(), true);
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "z", state->userName());
    putText(fields, "c", state->gameID());
    putText(fields, "e", state->chanelid());
    putText(fields, "f", state->appID());
    fields["x"] = Value(name);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "loginxiao/addxiaohao", fields,
        [weak](const Value* reply) {
            auto page = std::static_pointer_cast<XWSuSubNameVC>(weak.lock());
            if (!page) return;
            ProgressHUD::hideHUDForView(page->view(), true);
            if (replyStatus(reply, "code") == 1) {
                page->loadData();
                return;
            }
            ZVNMessage::showMessage("小号" + replyText(reply, "msg").value_or("(null)"), page->view());
        },
        [weak](const std::string&) {
            if (auto page = weak.lock()) ProgressHUD::hideHUDForView(page->view(), true);
        });
}

void XWSuSubNameVC::showEditSubnameAlterWithModel(long row) {
    if (row < 0 || row >= static_cast<long>(dataSource.size())) return;
    // The sub-account is named by its user name, which stays what it was if the list reloads meanwhile.
    const std::string account = dataSource[static_cast<size_t>(row)].username;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    showNameDialog("修改小号昵称", [weak, account](const std::string& nickname) {
        auto page = std::static_pointer_cast<XWSuSubNameVC>(weak.lock());
        if (!page) return;
        for (size_t i = 0; i < page->dataSource.size(); ++i)
            if (page->dataSource[i].username == account) {
                page->doEditSubNameWithModel(static_cast<long>(i), nickname);
                return;
            }
    });
}

void XWSuSubNameVC::doEditSubNameWithModel(long row, const std::string& nickname) {
    if (row < 0 || row >= static_cast<long>(dataSource.size())) return;
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    putText(fields, "gid", state->gameID());
    putText(fields, "appid", state->appID());
    fields["xiaohao"] = Value(dataSource[static_cast<size_t>(row)].username);
    fields["nickname"] = Value(nickname);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Sdkhome/editxiaohao", fields,
        [weak](const Value* reply) {
            auto page = std::static_pointer_cast<XWSuSubNameVC>(weak.lock());
            if (!page) return;
            if (replyStatus(reply, "a") == 1) {
                page->loadData();
                return;
            }
            ZVNMessage::showMessage(replyText(reply, "b"), page->view());
        },
        [weak](const std::string&) {
            if (auto page = weak.lock()) ZVNMessage::showMessage(std::string("服务器错误"), page->view());
        });
}

void XWSuSubNameVC::doLogout() {
    if (logoutBlock) {
        const auto logout = logoutBlock;
        logout();
    }
}

} // namespace publisher
} // namespace talvik2d
