#include "device/linux/views/UIAlertController.h"

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITextField.h"
#include "device/linux/views/UIWindow.h"

namespace talvik2d {
namespace viewkit {

std::shared_ptr<UIAlertController> UIAlertController::make(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<UIAlertController>();
    alert->title = title;
    alert->_message = message;
    return alert;
}

void UIAlertController::addAction(const std::string& title, Style style, const std::function<void()>& handler) {
    _actions.push_back({title, style, handler});
}

void UIAlertController::addTextField(const std::function<void(UITextField&)>& configure) {
    auto field = UITextField::make(Rect(0, 0, 238, 28));
    field->setFont(UIFont::system(13));
    field->setBackgroundColor(UIColor::white());
    field->setBorderWidth(0.5f);
    field->setBorderColor(UIColor::rgb(200, 200, 200));
    if (configure) configure(*field);
    _fields.push_back(field);
}

std::vector<std::string> UIAlertController::actionTitles() const {
    std::vector<std::string> titles;
    for (const Action& a : _actions) titles.push_back(a.title);
    return titles;
}

void UIAlertController::show() {
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    presentViewController(self);
}

void UIAlertController::loadView() {
    const Rect screen = UIScreen::mainScreen()->bounds();
    setView(UIView::make(screen));
    view()->setBackgroundColor(UIColor::black(0.4f));
    const float width = 270;
    const UIFont titleFont = UIFont::boldSystem(17), messageFont = UIFont::system(13);
    const Size titleSize = measureText(title, titleFont, width - 32);
    const Size messageSize = measureText(_message, messageFont, width - 32);
    const float fieldsTop = 20 + titleSize.height + 6 + messageSize.height + (_fields.empty() ? 0 : 12);
    const float textHeight = fieldsTop + static_cast<float>(_fields.size()) * 34 + 20;
    const float height = textHeight + 44;
    auto box = UIView::make(Rect((screen.size.width - width) / 2, (screen.size.height - height) / 2, width, height));
    box->setBackgroundColor(UIColor::white(0.96f));
    box->setCornerRadius(13);
    box->setClipsToBounds(true);
    auto titleLabel = UILabel::make(Rect(16, 20, width - 32, titleSize.height));
    titleLabel->setFont(titleFont);
    titleLabel->setText(title);
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(TextAlignment::CENTER);
    box->addSubview(titleLabel);
    auto messageLabel = UILabel::make(Rect(16, 26 + titleSize.height, width - 32, messageSize.height));
    messageLabel->setFont(messageFont);
    messageLabel->setText(_message);
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(TextAlignment::CENTER);
    box->addSubview(messageLabel);
    for (size_t i = 0; i < _fields.size(); ++i) {
        _fields[i]->setFrame(Rect(16, fieldsTop + 34 * static_cast<float>(i), width - 32, 28));
        box->addSubview(_fields[i]);
    }
    const float w = _actions.empty() ? width : width / static_cast<float>(_actions.size());
    std::weak_ptr<UIViewController> self = weak_from_this();
    for (size_t i = 0; i < _actions.size(); ++i) {
        auto button = UIButton::make(Rect(w * static_cast<float>(i), textHeight, w, 44));
        button->setTitle(_actions[i].title);
        button->setTitleColor(_actions[i].style == Style::DESTRUCTIVE ? UIColor::rgb(255, 59, 48)
                                                                      : UIColor::rgb(0, 122, 255));
        button->setTitleFont(_actions[i].style == Style::CANCEL ? UIFont::boldSystem(17) : UIFont::system(17));
        button->setBorderWidth(0.5f);
        button->setBorderColor(UIColor::rgb(200, 200, 200));
        button->onTap = [self, i](UIButton*) {
            if (auto alert = std::static_pointer_cast<UIAlertController>(self.lock())) alert->run(i);
        };
        box->addSubview(button);
        _buttons.push_back(button);
    }
    view()->addSubview(box);
}

bool UIAlertController::tapAction(const std::string& title) {
    for (size_t i = 0; i < _actions.size(); ++i) {
        if (_actions[i].title == title) {
            run(i);
            return true;
        }
    }
    return false;
}

void UIAlertController::run(size_t index) {
    if (index >= _actions.size()) return;
    const ControllerPtr keep = shared_from_this();
    const std::function<void()> handler = _actions[index].handler;
    dismissViewController();
    if (handler) handler();
}

} // namespace viewkit
} // namespace talvik2d
