#include "publisher/usercenter/XWInputView.h"

#include <algorithm>
#include <vector>

#include "device/linux/TextInputUnits.h"
#include "device/linux/ZQEAGLView.h"
#include "device/linux/views/UIKeyboard.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewPainter.h"
#include "publisher/channel/screens/UIViewExtension.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {

constexpr float kLineSpacing = 5;
constexpr const char* kPlaceholder = "请输入评论内容";

// Code points of a UTF-8 text with the UTF-16 offset each one starts at.
struct CodePoint {
    char32_t value;
    size_t offset, units;
};

std::vector<CodePoint> codePointsOf(const std::string& text) {
    std::vector<CodePoint> out;
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t value = bytes == 1 ? c : bytes == 2 ? (c & 0x1F) : bytes == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < bytes && i + k < text.size(); ++k)
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const size_t width = value >= 0x10000 ? 2 : 1;
        out.push_back({value, units, width});
        units += width;
        i += bytes;
    }
    return out;
}

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isEmojiBase(char32_t c) {
    return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F300 && c <= 0x1F77F) || (c >= 0x1F900 && c <= 0x1F9FF);
}

} // namespace

size_t emojiUnitsEndingAt(const std::string& text, size_t position) {
    if (!textunits::isValidUtf8(text)) return 1;
    const std::vector<CodePoint> points = codePointsOf(text);
    // The alternatives in order at each place; a match resumes the scan after itself.
    for (size_t i = 0; i < points.size();) {
        size_t count = 0;
        const auto at = [&points](size_t k) { return k < points.size() ? points[k].value : 0; };
        if (isRegionalIndicator(at(i)) && isRegionalIndicator(at(i + 1)))
            count = 2;
        else if (isEmojiBase(at(i)) && isSkinTone(at(i + 1)))
            count = 2;
        else if (isEmojiBase(at(i)) && at(i + 1) == 0xFE0F)
            count = 2;
        else if (isEmojiBase(at(i)))
            count = 1;
        if (count == 0) {
            ++i;
            continue;
        }
        const size_t start = points[i].offset;
        const size_t end = points[i + count - 1].offset + points[i + count - 1].units;
        if (end == position) return end - start;
        if (start >= position) break;
        i += count;
    }
    return 1;
}

std::shared_ptr<XWInputView> XWInputView::make(const Rect& frame) {
    auto bar = std::make_shared<XWInputView>(frame);
    bar->setUp();
    return bar;
}

XWInputView::XWInputView(const Rect& frame) : UIView(frame) {}

XWInputView::~XWInputView() { NotificationCenter::defaultCenter()->removeObserver(this); }

void XWInputView::setUp() {
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(UIColor::white());
    keyboardType = kSystem;
    keepsPreModeTextViewWillEdited = true;
    bgView = UIView::make();
    bgView->setBackgroundColor(colorWithHexString("#f0f0f0"));
    bgView->setCornerRadius(3);
    bgView->setClipsToBounds(true);
    std::weak_ptr<UIView> weak = shared_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWInputView>(weak.lock()); };
    emojiBtn = UIButton::make();
    emojiBtn->setImage(sdkImageNamed("xw_tab_emoji0.png"));
    const float insets[4] = {-12, -20, -12, -20};
    std::copy(insets, insets + 4, emojiBtn->touchInsets);
    emojiBtn->onTap = [self](UIButton* b) {
        if (auto bar = self()) bar->toggleKeyboardDidClick(b);
    };
    sendBtn = UIButton::make();
    sendBtn->setTitle("发送");
    sendBtn->setTitleColor(colorWithHexString("#6137E7"));
    sendBtn->setTitleFont(UIFont::boldSystem(17));
    sendBtn->onTap = [self](UIButton*) {
        if (auto bar = self()) bar->doSendBtnClick();
    };
    bottomBGView = UIView::make();
    bottomBGView->setBackgroundColor(UIColor::white());
    addSubview(bgView);
    addSubview(textView());
    addSubview(emojiBtn);
    addSubview(sendBtn);
    NotificationCenter* centre = NotificationCenter::defaultCenter();
    centre->addObserver(this, UIKeyboard::kWillShowNotification, [self](const Notification& n) {
        if (auto bar = self()) bar->keyboardWillShow(n);
    });
    centre->addObserver(this, UIKeyboard::kWillHideNotification, [self](const Notification& n) {
        if (auto bar = self()) bar->keyboardWillHide(n);
    });
}

std::shared_ptr<UITextView> XWInputView::textView() {
    if (_textView) return _textView;
    _textView = UITextView::make(bounds());
    _textView->setBackgroundColor(UIColor::clear());
    _textView->setFont(UIFont::system(16));
    _textView->setPlaceholder(kPlaceholder);
    _textView->setPlaceholderColor(colorWithHexString("#B4B4B4"));
    std::weak_ptr<UIView> weak = shared_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWInputView>(weak.lock()); };
    _textView->shouldBeginEditing = [self](UITextView*) {
        auto bar = self();
        if (!bar) return true;
        bar->keepsPreModeTextViewWillEdited = false;
        bar->changeKeyboardTo(kSystem);
        auto page = bar->delegate.lock();
        return page && page->answersShouldBeginEditing() ? page->inputViewShouldBeginEditing(bar.get()) : true;
    };
    _textView->shouldChangeText = [self](UITextView*, const UITextView::Range&, const std::string& replacement) {
        // The return key sends; no line break is ever typed.
        if (replacement != "\n") return true;
        if (auto bar = self()) bar->sendRequest();
        return false;
    };
    _textView->didChange = [self](UITextView*) {
        if (auto bar = self()) bar->textDidChange();
    };
    _textView->didEndEditing = [self](UITextView*) {
        auto bar = self();
        if (!bar) return;
        bar->keepsPreModeTextViewWillEdited = true;
        const float h = bar->heightThatFits();
        if (auto parent = bar->superview())
            bar->UIView::setFrame(Rect(bar->frame().origin.x, parent->bounds().size.height - h - bar->bottomInset(),
                                       bar->frame().size.width, h));
        bar->placeBottomBackground();
        if (auto page = bar->delegate.lock()) page->inputViewDidEndEditing(bar.get());
    };
    return _textView;
}

std::shared_ptr<EmojiKeyboard> XWInputView::stickerKeyboard() {
    if (_sticker) return _sticker;
    _sticker = EmojiKeyboard::make(Rect(0, 0, frame().size.width, EmojiKeyboard::fittingHeight()));
    std::weak_ptr<UIView> weak = shared_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWInputView>(weak.lock()); };
    _sticker->didSelectEmoji = [self](const std::string& emoji) {
        if (auto bar = self()) bar->didSelectEmoji(emoji);
    };
    _sticker->didSelectDelete = [self] {
        if (auto bar = self()) bar->didSelectDelete();
    };
    _sticker->didSelectSend = [self] {
        if (auto bar = self()) bar->sendRequest();
    };
    return _sticker;
}

float XWInputView::heightWithLine(int lines) {
    const float line = measureText("", UIFont::system(16), textView()->frame().size.width).height;
    return static_cast<float>(lines - 1) * kLineSpacing + static_cast<float>(lines) * line;
}

float XWInputView::heightThatFits() {
    if (keepsPreModeTextViewWillEdited) return kRestingHeight;
    const float used = textView()->usedTextHeight();
    return std::min(heightWithLine(4), std::max(heightWithLine(1), used)) + 25;
}

std::string XWInputView::plainText() const { return _textView ? _textView->text() : std::string(); }

void XWInputView::clearText() {
    textView()->setText("");
    textView()->setFont(UIFont::system(16));
    if (isFirstResponder()) resignFirstResponder();
}

void XWInputView::changeKeyboardTo(unsigned type) {
    if (type == keyboardType) return;
    switch (type) {
    case kEmoji:
        emojiBtn->setImage(sdkImageNamed("xw_tab_emoji1.png"));
        textView()->inputView = stickerKeyboard();
        textView()->reloadInputViews();
        break;
    case kSystem:
        emojiBtn->setImage(sdkImageNamed("xw_tab_emoji0.png"));
        textView()->inputView = nullptr;
        textView()->reloadInputViews();
        break;
    case kNone:
        emojiBtn->setImage(sdkImageNamed("xw_tab_emoji0.png"));
        textView()->inputView = nullptr;
        break;
    default:
        break;
    }
    keyboardType = type;
}

void XWInputView::toggleKeyboardDidClick(UIButton*) {
    if (!textView()->isFirstResponder()) textView()->becomeFirstResponder();
    changeKeyboardTo(keyboardType == kSystem ? kEmoji : kSystem);
}

void XWInputView::doSendBtnClick() { sendRequest(); }

void XWInputView::sendRequest() {
    auto page = delegate.lock();
    if (page && page->answersSendButton()) page->inputViewDidClickSendButton(this);
}

void XWInputView::didSelectEmoji(const std::string& emoji) {
    if (emoji.empty()) return;
    auto text = textView();
    text->replaceRange(text->selectedRange(), emoji);
    textDidChange();
}

void XWInputView::didSelectDelete() {
    auto text = textView();
    const UITextView::Range selection = text->selectedRange();
    if (selection.location == 0 && selection.length == 0) return;
    if (selection.length > 0) {
        text->replaceRange(selection, "");
    } else {
        const size_t units = std::min(selection.location, emojiUnitsEndingAt(text->text(), selection.location));
        text->replaceRange({selection.location - units, units}, "");
    }
    textDidChange();
}

void XWInputView::refreshTextUI() {
    auto text = textView();
    if (text->text().empty() || text->hasMarkedText()) return;
    const UITextView::Range selection = text->selectedRange();
    const size_t before = text->length();
    const std::string plain = plainText();
    text->setFont(UIFont::system(16));
    text->setTextColor(colorWithHexString("#3B3B3B"));
    text->setLineSpacing(kLineSpacing);
    text->setText(plain);
    const size_t after = text->length();
    text->setSelectedRange({selection.location + after - before, 0});
}

void XWInputView::textDidChange() {
    refreshTextUI();
    const float h = heightThatFits();
    const Rect f = frame();
    setFrame(Rect(f.origin.x, f.origin.y + f.size.height - h, f.size.width, h), true);
    if (!keepsPreModeTextViewWillEdited) layoutSubviews();
    if (auto page = delegate.lock()) page->inputViewDidChange(this);
}

void XWInputView::setFrame(const Rect& target, bool animated) {
    if (target.equals(frame())) return;
    textView()->scrollRangeToVisible();
    if (!animated) {
        UIView::setFrame(target);
        placeBottomBackground();
        return;
    }
    // From wherever a running animation shows the bar now.
    ViewAnimation::animate(0.25f, 0, [&] {
        UIView::setFrame(target);
        placeBottomBackground();
    });
}

void XWInputView::placeBottomBackground() {
    const float bottom = frame().origin.y + frame().size.height;
    bottomBGView->UIView::setFrame(
        Rect(0, bottom, frame().size.width, UIScreen::mainScreen()->bounds().size.height - bottom));
}

float XWInputView::bottomInset() const {
    const auto parent = superview();
    if (!parent) return 0;
    // The safe area reaches only a view that comes down to the screen's bottom edge.
    const float screen = UIScreen::mainScreen()->bounds().size.height;
    const float gap = screen - parent->frameOnScreen().getMaxY();
    return std::max(0.0f, UIScreen::mainScreen()->bottomSafeAreaInset() - std::max(0.0f, gap));
}

void XWInputView::keyboardWillShow(const Notification& note) {
    const auto parent = superview();
    if (!parent) return;
    if (!bottomBGView->superview()) {
        const auto& siblings = parent->subviews();
        const auto me = std::find(siblings.begin(), siblings.end(), shared_from_this());
        parent->insertSubviewAtIndex(bottomBGView, static_cast<size_t>(me - siblings.begin()));
    }
    const Rect keyboard = UIKeyboard::endFrame(note);
    const float h = heightThatFits();
    const float s = parent->bounds().size.height;
    // What lies between the page's bottom and the screen's (the tab bar under a tab's page).
    const float allowance = UIScreen::mainScreen()->bounds().size.height - parent->frameOnScreen().getMaxY();
    const Rect target(frame().origin.x, s - keyboard.size.height - h + allowance, frame().size.width, h);
    ViewAnimation::animate(UIKeyboard::duration(note), 0, [&] {
        UIView::setFrame(target);
        placeBottomBackground();
    });
}

void XWInputView::keyboardWillHide(const Notification& note) {
    const auto parent = superview();
    if (!parent) return;
    if (bottomBGView->superview()) bottomBGView->removeFromSuperview();
    const float h = heightThatFits();
    const Rect target(frame().origin.x, parent->bounds().size.height - h - bottomInset(), frame().size.width, h);
    ViewAnimation::animate(UIKeyboard::duration(note), 0, [&] {
        UIView::setFrame(target);
        placeBottomBackground();
    });
}

bool XWInputView::isFirstResponder() const { return _textView && _textView->isFirstResponder(); }

bool XWInputView::resignFirstResponder() {
    keepsPreModeTextViewWillEdited = true;
    changeKeyboardTo(kNone);
    layoutSubviews();
    return textView()->resignFirstResponder();
}

void XWInputView::layoutSubviews() {
    const Rect f = frame();
    const float b = f.size.height;
    sendBtn->UIView::setFrame(Rect(f.size.width - 5 - 50, b - 12.5f - 24, 50, 24));
    emojiBtn->UIView::setFrame(Rect(sendBtn->frame().origin.x - 5 - 24, sendBtn->frame().origin.y, 24, 24));
    const float textHeight = b - 25 < 0 ? b : b - 25;
    textView()->UIView::setFrame(Rect(10, 12.5f, emojiBtn->frame().origin.x - 20, textHeight));
    bgView->UIView::setFrame(Rect(10, 5, textView()->frame().size.width, b - 10));
    placeBottomBackground();
    refreshTextUI();
}

std::shared_ptr<UIView> XWInputView::hitTest(const Vec2& point) {
    if (!isFirstResponder()) return UIView::hitTest(point);
    // While editing every touch comes here first: one outside the bar only puts the keyboard away.
    if (ViewPtr hit = UIView::hitTest(point)) return hit;
    return shared_from_this();
}

void XWInputView::touchesBegan(const Vec2& point) {
    if (isFirstResponder() && !pointInside(convertFromScreen(point))) {
        resignFirstResponder();
        return;
    }
    UIView::touchesBegan(point);
}

void XWInputView::drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha) {
    const float scale = std::max(1.0f, ZQEAGLView::getMainScreenScale());
    const float pixel = 1 / scale;
    // White, and a hairline along the top edge.
    painter.fillShapes(paintNode(),
                       {{rectOnScreen, backgroundColor(), 0},
                        {Rect(rectOnScreen.origin.x, rectOnScreen.origin.y, rectOnScreen.size.width, pixel),
                         colorWithHexString("#D2D2D2"), 0}},
                       alpha);
}

} // namespace publisher
} // namespace talvik2d
