#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Rect.h"

namespace talvik2d {
class Renderer;
class DrawNode;

namespace viewkit {

// Red, green, blue and alpha in 0..1.
struct UIColor {
    float r = 0, g = 0, b = 0, a = 0;
    static UIColor clear() { return {}; }
    static UIColor black(float alpha = 1) { return {0, 0, 0, alpha}; }
    static UIColor white(float alpha = 1) { return {1, 1, 1, alpha}; }
    static UIColor rgb(int r, int g, int b, float alpha = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, alpha}; }
    bool operator==(const UIColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A system font of a size, regular or bold.
struct UIFont {
    float size = 17;
    bool bold = false;
    static UIFont system(float size) { return {size, false}; }
    static UIFont boldSystem(float size) { return {size, true}; }
    // The face the text is measured and drawn with (pinned by the system font table).
    std::string faceName() const { return bold ? "Helvetica-Bold" : "Helvetica"; }
    // Line height of the face at this size.
    float lineHeight() const;
};

// Size of a text laid out in the font, lines broken at maxWidth (0: one line).
Size measureText(const std::string& text, const UIFont& font, float maxWidth = 0);

class UIWindow;
class ViewPainter;

// A rectangle of the screen in points, y down from the top-left corner: frames relative to the parent's
// bounds (whose origin scrolls the content), hit testing, decoration and subviews drawn in order above it.
// Views are shared; a parent holds its children, a child its parent weakly.
class UIView : public std::enable_shared_from_this<UIView> {
public:
    static std::shared_ptr<UIView> make(const Rect& frame = Rect()) { return std::make_shared<UIView>(frame); }
    explicit UIView(const Rect& frame = Rect());
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Geometry.
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return Rect(_boundsOrigin, _frame.size); }
    void setBoundsOrigin(const Vec2& origin) { _boundsOrigin = origin; }
    Vec2 center() const;
    void setCenter(const Vec2& center);
    // A translation applied when drawing and hit testing (the transform of the platform's views).
    Vec2 translation() const { return _translation; }
    void setTranslation(const Vec2& translation);
    // The transform's rotation about the view's centre, in radians (positive turns clockwise on the screen,
    // y down). The frame stays the unrotated rectangle; drawing, hit testing and conversions rotate it.
    float rotation() const { return _rotation; }
    void setRotation(float radians);
    // A point of this view's bounds in its parent's bounds, and back (translation and rotation count).
    Vec2 convertToSuperview(const Vec2& point) const;
    Vec2 convertFromSuperview(const Vec2& point) const;

    // Look.
    UIColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const UIColor& color);
    float alpha() const { return _alpha; }
    void setAlpha(float alpha);
    bool hidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool opaque() const { return _opaque; }
    void setOpaque(bool opaque) { _opaque = opaque; }
    bool clipsToBounds() const { return _clipsToBounds; }
    void setClipsToBounds(bool clips) { _clipsToBounds = clips; }
    float cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(float radius) { _cornerRadius = radius; }
    float borderWidth() const { return _borderWidth; }
    void setBorderWidth(float width) { _borderWidth = width; }
    UIColor borderColor() const { return _borderColor; }
    void setBorderColor(const UIColor& color) { _borderColor = color; }
    // Corners that the radius rounds (bits: 1 top left, 2 top right, 4 bottom left, 8 bottom right).
    unsigned roundedCorners() const { return _corners; }
    void setRoundedCorners(unsigned corners) { _corners = corners; }
    // The layer's shadow (kept for the screens; not drawn).
    struct Shadow {
        UIColor color;
        float radius = 3;
        Vec2 offset = Vec2(0, -3);
        float opacity = 0;
    } shadow;
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool userInteractionEnabled() const { return _userInteraction; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }

    // Tree.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return _subviews; }
    std::shared_ptr<UIView> superview() const { return _superview.lock(); }
    std::shared_ptr<UIView> viewWithTag(int tag);
    bool isDescendantOf(const UIView* ancestor) const;
    // The window the view is in, none when it is not in one.
    UIWindow* window();

    // Points between this view and the screen, through every parent up to the root (a window's frame is
    // its place on the screen); translations count, as they do for drawing and hit testing.
    Vec2 convertToScreen(const Vec2& point) const;
    Vec2 convertFromScreen(const Vec2& point) const;
    // The frame on the screen (the box around it when a view on the way is rotated).
    Rect frameOnScreen() const;

    // The deepest visible, interactive view under the point (own coordinates), or none.
    virtual std::shared_ptr<UIView> hitTest(const Vec2& point);
    virtual bool pointInside(const Vec2& point) const;

    // Touches, in screen coordinates; the base view passes them to its parent.
    virtual void touchesBegan(const Vec2& point);
    virtual void touchesMoved(const Vec2& point);
    virtual void touchesEnded(const Vec2& point);
    virtual void touchesCancelled();

    // Lays out the children; called before every drawing.
    virtual void layoutSubviews() {}

    // Drawing: decoration, then content, then children (clipped when asked).
    virtual void drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha);

    // Size that fits the content (its own size for a plain view).
    virtual Size sizeThatFits(const Size& limit) const;
    void sizeToFit();

    // Opaque user data of the screens (a cell's model index and the like).
    long userData = 0;

protected:
    friend class ViewPainter;
    // The drawing surface of the decoration, created on first use; kept by the view.
    DrawNode* paintNode();
    // The border's own surface where it is drawn above the children.
    DrawNode* borderNode();

private:
    void adoptOrphanedSubviews();
    Rect _frame;
    Vec2 _boundsOrigin;
    Vec2 _translation;
    float _rotation = 0;
    UIColor _backgroundColor;
    UIColor _borderColor;
    float _alpha = 1;
    float _cornerRadius = 0;
    float _borderWidth = 0;
    unsigned _corners = 15;
    bool _hidden = false;
    bool _opaque = true;
    bool _clipsToBounds = false;
    bool _userInteraction = true;
    int _tag = 0;
    std::vector<std::shared_ptr<UIView>> _subviews;
    std::weak_ptr<UIView> _superview;
    DrawNode* _paint = nullptr;
    DrawNode* _border = nullptr;
};

using ViewPtr = std::shared_ptr<UIView>;

} // namespace viewkit
} // namespace talvik2d
