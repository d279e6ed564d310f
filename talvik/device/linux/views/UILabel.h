#pragma once

#include "device/linux/views/UIView.h"

namespace talvik2d {
class Label;
namespace viewkit {

enum class TextAlignment { LEFT, CENTER, RIGHT };

// Text in a system font, drawn with the engine's labels; centred vertically in the frame like the
// platform's labels. numberOfLines 0 breaks at the frame's width, 1 keeps one line.
class UILabel : public UIView {
public:
    static std::shared_ptr<UILabel> make(const Rect& frame = Rect()) { return std::make_shared<UILabel>(frame); }
    explicit UILabel(const Rect& frame = Rect());
    ~UILabel() override;

    const std::string& text() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    UIFont font() const { return _font; }
    void setFont(const UIFont& font) { _font = font; }
    UIColor textColor() const { return _textColor; }
    void setTextColor(const UIColor& color) { _textColor = color; }
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment alignment) { _alignment = alignment; }
    int numberOfLines() const { return _lines; }
    void setNumberOfLines(int lines) { _lines = lines; }

    Size sizeThatFits(const Size& limit) const override;
    void drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha) override;

private:
    std::string _text;
    UIFont _font = UIFont::system(17);
    UIColor _textColor = UIColor::black();
    TextAlignment _alignment = TextAlignment::LEFT;
    int _lines = 1;
    Label* _node = nullptr;
    std::string _nodeKey;
};

} // namespace viewkit
} // namespace talvik2d
