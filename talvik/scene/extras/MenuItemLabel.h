#pragma once

#include <string>

#include "runtime/Rgb8Color.h"
#include "scene/extras/MenuItem.h"

namespace talvik2d {

// A text item: one label child; selecting zooms the item to 1.2 times its scale in 0.1 s and back, and a
// disabled item is tinted grey.
class MenuItemLabel : public MenuItem {
public:
    // The zoom action's tag (0xc0c05002 as a signed tag).
    static constexpr int kZoomActionTag = static_cast<int>(0xc0c05002u);

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const MenuCallback& callback);

    ~MenuItemLabel() override;

    bool initWithLabel(Node* label, const MenuCallback& callback);

    Node* getLabel() const { return _label; }
    void setLabel(Node* label);
    const Rgb8Color& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Rgb8Color& color) { _disabledColor = color; }
    // Need a text label (a Label or a LabelAtlas); without one they do nothing or give "".
    void setString(const std::string& text);
    std::string getString() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    Rgb8Color _colorBackup{0, 0, 0};
    float _originalScale = 0.0f;
    Rgb8Color _disabledColor{0, 0, 0};
    Node* _label = nullptr; // a child
};

} // namespace talvik2d
