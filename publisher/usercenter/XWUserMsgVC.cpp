#include "publisher/usercenter/XWUserMsgVC.h"

#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

XWUserMsgModel XWUserMsgModel::fromReply(const Value& record) {
    XWUserMsgModel model;
    model.msgId = integerOf(member(record, "id"));
    model.status = shownText(record, "status");
    model.title = shownText(record, "title");
    model.content = shownText(record, "content");
    model.addtime = shownText(record, "addtime");
    model.url = shownText(record, "url");
    return model;
}

bool XWUserMsgModel::isRead() const {
    const Value text(status);
    return booleanOf(&text);
}

XWUserMsgCell::XWUserMsgCell() : UITableViewCell(kIdentifier) {
    iconView = UIImageView::make(Rect(15, 16, 50, 50));
    iconView->setImage(sdkImageNamed("xw_msg_icon.png"));
    nameL = UILabel::make();
    nameL->setFont(UIFont::boldSystem(15));
    nameL->setTextColor(UIColor::rgb(51, 51, 51));
    timeL = UILabel::make();
    timeL->setFont(UIFont::system(12));
    timeL->setTextColor(UIColor::rgb(153, 153, 153));
    timeL->setTextAlignment(TextAlignment::RIGHT);
    showL = UILabel::make();
    showL->setFont(UIFont::system(13));
    showL->setTextColor(UIColor::rgb(102, 102, 102));
    pointView = UIView::make(Rect(58, 14, 8, 8));
    pointView->setBackgroundColor(UIColor::rgb(255, 59, 48));
    pointView->setCornerRadius(4);
    for (const ViewPtr& v : std::vector<ViewPtr>{iconView, nameL, timeL, showL, pointView}) addSubview(v);
}

void XWUserMsgCell::layoutSubviews() {
    const float w = bounds().size.width;
    nameL->setFrame(Rect(75, 16, w - 75 - 130, 22));
    timeL->setFrame(Rect(w - 130, 16, 115, 22));
    showL->setFrame(Rect(75, 44, w - 90, 22));
}

void XWUserMsgCell::setModel(const XWUserMsgModel& value) {
    model = value;
    nameL->setText(model.title);
    timeL->setText(model.addtime);
    showL->setText(model.content);
    pointView->setHidden(model.isRead());
}

void XWUserMsgVC::viewDidLoad() {
    XWRefreshViewController::viewDidLoad();
    setNavTitle("消息中心");
    tableView()->setFrame(view()->bounds());
    setUpList<XWUserMsgCell>(82);
}

ValueMap XWUserMsgVC::listParameters(int pagecode) const {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap parameters;
    putText(parameters, "username", state->userName());
    putText(parameters, "channel", state->chanelid());
    parameters["pagecode"] = Value(pagecode);
    return parameters;
}

void XWUserMsgVC::tableViewDidTriggerHeaderRefresh() {
    loadFirstPage("Mynews/listnews", listParameters(1), [](XWRefreshViewController& base, const Value& reply) {
        auto& page = static_cast<XWUserMsgVC&>(base);
        if (integerOf(member(reply, "a")) != 1) {
            ZVNMessage::showMessage(replyText(&reply, "b"), page.view());
            return false;
        }
        page.models.clear();
        page.appendModels(reply);
        page.page = pageNumberOf(reply, "nowpage");
        page.totalPage = pageNumberOf(reply, "allnum");
        page.setShowRefreshFooter(true);
        return true;
    });
}

void XWUserMsgVC::tableViewDidTriggerFooterRefresh() {
    loadNextPage(
        "Mynews/listnews",
        // Called at once, while the page is there.
        [this](int pagecode) { return listParameters(pagecode); },
        [](XWRefreshViewController& base, const Value& reply) {
            auto& page = static_cast<XWUserMsgVC&>(base);
            page.appendModels(reply);
            page.page = pageNumberOf(reply, "nowpage");
            return true;
        });
}

void XWUserMsgVC::appendModels(const Value& reply) {
    if (const ValueVector* list = listOf(reply, "c")) {
        for (const Value& record : *list) models.push_back(XWUserMsgModel::fromReply(record));
    }
}

CellPtr XWUserMsgVC::cellForRow(UITableView* table, long row) {
    CellPtr cell = table->dequeueReusableCell(XWUserMsgCell::kIdentifier);
    if (auto msg = std::dynamic_pointer_cast<XWUserMsgCell>(cell)) msg->setModel(models[static_cast<size_t>(row)]);
    return cell;
}

void XWUserMsgVC::didSelectRow(long row) {
    if (row < 0 || row >= numberOfRows()) return;
    const XWUserMsgModel& model = models[static_cast<size_t>(row)];
    auto web = std::make_shared<XWSuWebVC>();
    web->name = model.title;
    web->url = model.url;
    web->isShowSuperVc = true;
    pushPage(*this, web);
    if (!model.isRead()) readNewsWithModel(row);
}

void XWUserMsgVC::readNewsWithModel(long row) {
    ValueMap parameters;
    parameters["id"] = Value(static_cast<double>(models[static_cast<size_t>(row)].msgId));
    putText(parameters, "username", ZezerOduz::sharedInstance()->userName());
    const int64_t msgId = models[static_cast<size_t>(row)].msgId;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        "Mynews/news", parameters,
        [weak, row, msgId](const Value& reply) {
            auto page = std::static_pointer_cast<XWUserMsgVC>(weak.lock());
            if (!page || integerOf(member(reply, "a")) != 1) return;
            // The row may hold another message by now (a reload): find this one.
            if (row >= page->numberOfRows() || page->models[static_cast<size_t>(row)].msgId != msgId) return;
            page->models[static_cast<size_t>(row)].status = "1";
            if (auto cell = std::dynamic_pointer_cast<XWUserMsgCell>(page->tableView()->cellForRowAtIndex(row)))
                cell->setModel(page->models[static_cast<size_t>(row)]);
            if (page->refreshBlock) page->refreshBlock();
        },
        [](const std::string&) {});
}

} // namespace publisher
} // namespace talvik2d
