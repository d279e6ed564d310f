#include "device/linux/views/EmojiKeyboard.h"

#include <algorithm>

namespace talvik2d {
namespace viewkit {

const std::vector<std::string>& EmojiKeyboard::emoji() {
    static const std::vector<std::string> all = {
        "\U0001F600", "\U0001F601", "\U0001F602",   "\U0001F603",   "\U0001F604",   "\U0001F605", "\U0001F606",
        "\U0001F609", "\U0001F60A", "\U0001F60B",   "\U0001F60D",   "\U0001F618",   "\U0001F61C", "\U0001F61D",
        "\U0001F60E", "\U0001F60F", "\U0001F612",   "\U0001F614",   "\U0001F622",   "\U0001F62D", "\U0001F621",
        "\U0001F631", "\U0001F633", "\U0001F634",   "\U0001F44D",   "\U0001F44E",   "\U0001F44F", "\U0001F64F",
        "\U0001F4AA", "\U0001F44C", "\u270C\uFE0F", "\u2764\uFE0F", "\U0001F494",   "\U0001F525", "\U0001F389",
        "\U0001F381", "\U0001F3AE", "\U0001F3C6",   "\u2B50",       "\u2600\uFE0F", "\U0001F319", "\U0001F308",
        "\U0001F339", "\U0001F37A", "\U0001F382",   "\U0001F436",   "\U0001F431",   "\U0001F43C",
    };
    return all;
}

std::shared_ptr<EmojiKeyboard> EmojiKeyboard::make(const Rect& frame) {
    auto keyboard = std::make_shared<EmojiKeyboard>(frame);
    keyboard->build();
    return keyboard;
}

EmojiKeyboard::EmojiKeyboard(const Rect& frame) : UIView(frame) { setBackgroundColor(UIColor::rgb(244, 244, 244)); }

void EmojiKeyboard::build() {
    const auto key = [](const std::string& title) {
        auto button = UIButton::make();
        button->setTitle(title);
        button->setTitleColor(UIColor::rgb(51, 51, 51));
        button->setTitleFont(UIFont::system(15));
        return button;
    };
    _delete = key("删除");
    _send = key("发送");
    _send->setBackgroundColor(UIColor::rgb(97, 55, 231));
    _send->setTitleColor(UIColor::white());
    _previous = key("<");
    _next = key(">");
    for (const auto& b : {_delete, _send, _previous, _next}) addSubview(b);
    _delete->onTap = [this](UIButton*) {
        if (didSelectDelete) didSelectDelete();
    };
    _send->onTap = [this](UIButton*) {
        if (didSelectSend) didSelectSend();
    };
    _previous->onTap = [this](UIButton*) { setPage(_page - 1); };
    _next->onTap = [this](UIButton*) { setPage(_page + 1); };
    fillPage();
}

int EmojiKeyboard::pageCount() const {
    const int perPage = kColumns * kRows;
    return (static_cast<int>(emoji().size()) + perPage - 1) / perPage;
}

void EmojiKeyboard::setPage(int page) {
    const int clamped = std::max(0, std::min(page, pageCount() - 1));
    if (clamped == _page) return;
    _page = clamped;
    fillPage();
}

void EmojiKeyboard::fillPage() {
    for (const auto& k : _keys) k->removeFromSuperview();
    _keys.clear();
    const size_t perPage = kColumns * kRows, first = static_cast<size_t>(_page) * perPage;
    for (size_t i = first; i < emoji().size() && i < first + perPage; ++i) {
        auto button = UIButton::make();
        const std::string symbol = emoji()[i];
        button->setTitle(symbol);
        button->setTitleFont(UIFont::system(24));
        button->setTitleColor(UIColor::black());
        button->onTap = [this, symbol](UIButton*) {
            if (didSelectEmoji) didSelectEmoji(symbol);
        };
        addSubview(button);
        _keys.push_back(button);
    }
}

void EmojiKeyboard::layoutSubviews() {
    const float w = frame().size.width, keyW = w / kColumns, keyH = 48, bar = 40;
    for (size_t i = 0; i < _keys.size(); ++i) {
        const float col = static_cast<float>(i % kColumns), row = static_cast<float>(i / kColumns);
        _keys[i]->setFrame(Rect(col * keyW, 8 + row * keyH, keyW, keyH));
    }
    const float y = frame().size.height - bar;
    _previous->setFrame(Rect(0, y, 44, bar));
    _next->setFrame(Rect(44, y, 44, bar));
    _delete->setFrame(Rect(w - 140, y, 70, bar));
    _send->setFrame(Rect(w - 70, y, 70, bar));
}

} // namespace viewkit
} // namespace talvik2d
