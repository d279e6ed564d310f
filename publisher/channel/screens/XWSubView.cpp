#include "publisher/channel/screens/XWSubView.h"

#include "device/linux/DeviceIdentity.h"
#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UITextField.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/FormKit.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
std::string memberText(const ValueMap& map, const char* key) {
    const Value* v = member(map, key);
    return v ? textForm(v) : std::string();
}

} // namespace

XWSubViewModel XWSubViewModel::fromMap(const ValueMap& map) {
    XWSubViewModel m;
    if (const Value* id = member(map, "id")) m.xiaohao_id = *id;
    m.nickname = memberText(map, "nickname");
    m.username = memberText(map, "username");
    m.sign = memberText(map, "sign");
    m.login_time = memberText(map, "login_time");
    m.lasttime = booleanOf(member(map, "lasttime"));
    return m;
}

std::vector<XWSubViewModel> XWSubViewModel::listFrom(const Value* list) {
    std::vector<XWSubViewModel> models;
    if (!list || list->getType() != Value::Type::VECTOR) return models;
    for (const Value& item : list->asValueVector()) {
        if (item.getType() == Value::Type::MAP) models.push_back(fromMap(item.asValueMap()));
    }
    return models;
}

XWSubViewCell::XWSubViewCell() : UITableViewCell("XWSubViewCell") {
    nameL = UILabel::make(Rect(20, 0, 180, 55));
    nameL->setFont(UIFont::system(15));
    lastL = UILabel::make(Rect(200, 0, 80, 55));
    lastL->setText("上次登录");
    lastL->setFont(UIFont::system(12));
    lastL->setTextColor(colorWithHexString("#ff7e00"));
    lastL->setTextAlignment(TextAlignment::RIGHT);
}

std::shared_ptr<XWSubView> XWSubView::make() {
    auto view = std::make_shared<XWSubView>();
    view->awakeFromNib();
    return view;
}

XWSubView::XWSubView() : UIView(Rect(0, 0, 300, 314)) { setBackgroundColor(UIColor::white()); }

void XWSubView::awakeFromNib() {
    iconView = UIImageView::make(Rect(20, 14, 40, 40));
    iconView->setCornerRadius(20);
    addSubview(iconView);
    nameL = UILabel::make(Rect(70, 14, 150, 40));
    nameL->setFont(UIFont::boldSystem(15));
    addSubview(nameL);
    addBtn = UIButton::make(Rect(220, 14, 70, 40));
    addBtn->setTitle("添加小号");
    addBtn->setTitleColor(colorWithHexString("#ff7e00"));
    addBtn->setTitleFont(UIFont::system(13));
    std::weak_ptr<UIView> self = weak_from_this();
    addBtn->onTap = [self](UIButton*) {
        if (auto v = std::static_pointer_cast<XWSubView>(self.lock())) v->addSub();
    };
    addSubview(addBtn);
    tableView = UITableView::make(Rect(0, 64, 300, 250));
    tableView->setBackgroundColor(UIColor::clear());
    tableView->rowHeight = 55;
    tableView->registerCell("XWSubViewCell", [] { return std::make_shared<XWSubViewCell>(); });
    tableView->numberOfRows = [self] {
        auto v = std::static_pointer_cast<XWSubView>(self.lock());
        return v ? static_cast<long>(v->dataSource.size()) : 0L;
    };
    tableView->cellForRow = [self](UITableView* table, long row) -> CellPtr {
        auto v = std::static_pointer_cast<XWSubView>(self.lock());
        auto cell = std::static_pointer_cast<XWSubViewCell>(table->dequeueReusableCell("XWSubViewCell"));
        if (!v || !cell || row < 0 || static_cast<size_t>(row) >= v->dataSource.size()) return cell;
        const XWSubViewModel& m = v->dataSource[static_cast<size_t>(row)];
        if (!cell->nameL->superview()) {
            cell->addSubview(cell->nameL);
            cell->addSubview(cell->lastL);
        }
        cell->nameL->setText(m.nickname);
        cell->lastL->setHidden(!m.lasttime);
        return cell;
    };
    tableView->didSelectRow = [self](UITableView*, long row) {
        if (auto v = std::static_pointer_cast<XWSubView>(self.lock())) v->choose(row);
    };
    addSubview(tableView);
}

void XWSubView::loadData() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    nameL->setText(state->userName().value_or(""));
    ValueMap p;
    putText(p, "z", state->userName());
    putText(p, "c", state->gameID());
    putText(p, "e", state->chanelid());
    putText(p, "f", state->appID());
    p["t"] = Value("ios");
    std::weak_ptr<UIView> self = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kSubAccounts), p,
        [self](const Value* reply) {
            auto v = std::static_pointer_cast<XWSubView>(self.lock());
            if (!v) return;
            const Value* data = reply ? member(*reply, "data") : nullptr;
            const bool filled = data && data->getType() == Value::Type::VECTOR && !data->asValueVector().empty();
            if (filled) {
                setGameIconWithUrlStr(*v->iconView, replyText(reply, "headimage").value_or(""), "xw_noPic.png");
                v->dataSource = XWSubViewModel::listFrom(data);
                v->tableView->reloadData();
            } else {
                v->iconView->setImage(sdkImageNamed("xw_noPic.png"));
                ZVNMessage::showMessage(replyText(reply, "msg"), v);
            }
        },
        nullptr);
}

void XWSubView::addSub() {
    auto alert = UIAlertController::make("添加新小号", "");
    addField = formkit::field(Rect(0, 0, 238, 32), "名称不能超过8个字符");
    std::weak_ptr<UIView> self = weak_from_this();
    std::weak_ptr<UITextField> weakField = addField;
    alert->addAction("取消", UIAlertController::Style::DESTRUCTIVE, nullptr);
    alert->addAction("确认", UIAlertController::Style::DEFAULT, [self, weakField] {
        auto v = std::static_pointer_cast<XWSubView>(self.lock());
        if (!v) return;
        endEditingIn(v);
        const auto field = weakField.lock();
        const std::string name = field ? field->text() : std::string();
        const size_t length = formkit::utf16Length(name);
        if (length >= 1 && length <= 8)
            v->addSubNameWithName(name);
        else
            ZVNMessage::showMessage(std::string("请输入有效字符"), v);
    });
    // The field sits between the title and the buttons.
    const ViewPtr alertView = alert->view();
    if (!alertView->subviews().empty()) {
        const ViewPtr box = alertView->subviews().back();
        Rect f = box->frame();
        f.size.height += 40;
        f.origin.y -= 20;
        box->setFrame(f);
        for (const auto& button : alert->actionButtons()) {
            Rect b = button->frame();
            b.origin.y += 40;
            button->setFrame(b);
        }
        addField->setFrame(Rect(16, f.size.height - 44 - 44, f.size.width - 32, 32));
        box->addSubview(addField);
    }
    alert->show();
    addField->becomeFirstResponder();
    shownAlert = alert;
}

void XWSubView::addSubNameWithName(const std::string& name) {
    ProgressHUD::showHUDAddedTo(shared_from_this(), true);
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "z", state->userName());
    putText(p, "c", state->gameID());
    putText(p, "e", state->chanelid());
    putText(p, "f", state->appID());
    p["x"] = Value(name);
    p["t"] = Value("ios");
    std::weak_ptr<UIView> self = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kAddSubAccount), p,
        [self](const Value* reply) {
            auto v = std::static_pointer_cast<XWSubView>(self.lock());
            if (!v) return;
            ProgressHUD::hideHUDForView(v, true);
            if (replyStatus(reply, "code") == 1) {
                v->dataSource = XWSubViewModel::listFrom(reply ? member(*reply, "data") : nullptr);
                v->tableView->reloadData();
            } else {
                ZVNMessage::showMessage(replyText(reply, "msg"));
            }
        },
        [self](const std::string&) {
            if (auto v = self.lock()) ProgressHUD::hideHUDForView(v, true);
        });
}

void XWSubView::choose(long row) {
    if (row < 0 || static_cast<size_t>(row) >= dataSource.size()) return;
    const XWSubViewModel model = dataSource[static_cast<size_t>(row)];
    ZezerOduz::sharedInstance()->xiaohao_nickName = model.nickname;
    checkLoginDataWithModel(model);
}

void XWSubView::checkLoginDataWithModel(const XWSubViewModel& model) {
    ProgressHUD::showHUDAddedTo(shared_from_this(), true);
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "username", state->userName());
    putText(p, "cpsId", state->chanelid());
    putText(p, "gid", state->gameID());
    p["xh"] = Value(model.username);
    p["login_device"] = Value(state->phoneType());
    p["version"] = Value(UrlTable::kSdkVersion);
    p["imeil"] = Value(DeviceIdentity::getInstance()->advertisingId());
    std::weak_ptr<UIView> self = weak_from_this();
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        UrlTable::entry(UrlTable::kSubAccountLog), p,
        [self, model](const Value& reply) {
            auto v = std::static_pointer_cast<XWSubView>(self.lock());
            if (!v) return;
            ProgressHUD::hideHUDForView(v, true);
            if (replyStatus(&reply, "a") <= 0) {
                v->showAlterWithTitle(replyText(&reply, "b").value_or("(null)"));
                return;
            }
            if (v->loginBlock) {
                const auto block = v->loginBlock;
                block(model);
            }
        },
        [self](const std::string&) {
            auto v = self.lock();
            if (!v) return;
            ProgressHUD::hideHUDForView(v, true);
            ZVNMessage::showMessage(std::string(kServerErrorText), v);
        });
}

void XWSubView::showAlterWithTitle(const std::string& message) {
    auto alert = UIAlertController::make("提示", message);
    std::weak_ptr<UIView> self = weak_from_this();
    alert->addAction("确定", UIAlertController::Style::DEFAULT, [self] {
        if (auto v = std::static_pointer_cast<XWSubView>(self.lock())) v->doLogout();
    });
    alert->show();
    shownAlert = alert;
}

void XWSubView::doLogout() {
    dataSource.clear();
    tableView->reloadData();
    removeFromSuperview();
}

} // namespace publisher
} // namespace talvik2d
