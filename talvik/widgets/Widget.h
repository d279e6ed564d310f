#pragma once

#include <functional>
#include <map>
#include <string>

#include "runtime/KeptListener.h"
#include "runtime/Rect.h"
#include "runtime/Vec2.h"
#include "scene/graph/ProtectedNode.h"
#include "widgets/LayoutParameter.h"

namespace talvik2d {

class Camera;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class GLProgramState;
class Touch;
class Event;

namespace ui {

class LayoutComponent;

// What the widgets' resource getters report: the resource type, the file (or frame) name.
struct ResourceData {
    int type = 0;
    std::string file;
    std::string plist;

    ResourceData() = default;
    ResourceData(int t, const std::string& f, const std::string& p) : type(t), file(f), plist(p) {}
};

// The base of every UI widget: a protected node whose renderers are protected children, with a size model
// (absolute or percent of the parent), press looks, flipping, layout parameters, single-touch handling and
// keyboard focus.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class PositionType { ABSOLUTE = 0, PERCENT = 1 };
    enum class SizeType { ABSOLUTE = 0, PERCENT = 1 };
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    static Widget* create();
    ~Widget() override;

    // ---- look and state ----
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlighted; }

    // ---- touch ----
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventCallback = callback; }
    virtual void addZQSEventListener(const ccWidgetEventCallback& callback) { _editorEventCallback = callback; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // ---- flipping ----
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    // ---- size and position ----
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    virtual Size getLayoutSize() { return _contentSize; }

    // ---- touch steps (the listener's callbacks) ----
    virtual bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const;
    virtual bool onTouchBegan(Touch* touch, Event* unusedEvent);
    virtual void onTouchMoved(Touch* touch, Event* unusedEvent);
    virtual void onTouchEnded(Touch* touch, Event* unusedEvent);
    virtual void onTouchCancelled(Touch* touch, Event* unusedEvent);

    LayoutParameter* getLayoutParameter() const override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    // ---- focus ----
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // ---- node overrides ----
    std::string getDescription() const override { return "Widget"; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override { return getScaleX(); }
    void setScale(float scaleX, float scaleY) override;
    using Node::setPosition;
    void setPosition(const Vec2& pos) override;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;
    // Makes the renderers once. init does; so does the first use of a widget made without init (a
    // script's `new`, whose "_ctor" calls init later), so no operation meets a missing renderer.
    void ensureRenderers();

    // ---- plain accessors ----
    const Size& getCustomSize() const { return _customSize; }
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    const Vec2& getSizePercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setUnifySizeEnabled(bool enable) { _unifySizeEnabled = enable; }
    bool isUnifySizeEnabled() const { return _unifySizeEnabled; }
    void setLayoutComponentEnabled(bool enable) { _layoutComponentEnabled = enable; }
    bool isLayoutComponentEnabled() const { return _layoutComponentEnabled; }
    Vec2 getWorldPosition() const;
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameterOfType(LayoutParameter::Type type) const;

    // Whether the point lies inside every enclosing clipping layout.
    bool isClippingParentContainsPoint(const Vec2& pt);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // ---- focus ----
    bool isFocused() const { return _focused; }
    void setFocused(bool focus);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    void requestFocus();
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    static Widget* getCurrentFocusedWidget();
    static void enableDpadNavigation(bool enable);

    // ---- clone ----
    Widget* clone();
    void copyProperties(Widget* model);

    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> nextFocusOverride;

protected:
    Widget();

    // The focus search walks up and down the tree and asks layouts again on the way: a tree that asks itself
    // back (a scroll view asked from itself, a focused layout and the view holding it) would recurse without
    // end. Each ask holds one of these; past kFocusSearchDepth nested asks the search keeps the widget it has.
    class FocusSearch {
    public:
        FocusSearch();
        ~FocusSearch();
        FocusSearch(const FocusSearch&) = delete;
        FocusSearch& operator=(const FocusSearch&) = delete;
        bool tooDeep() const;
    };
    static constexpr int kFocusSearchDepth = 256;

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    void pushDownEvent();
    void moveEvent();
    // Content size after loading a texture of this size, by the size model.
    void fitContentSizeToTexture(const Size& size);
    void reapplyColorAndOpacity();
    // Nine-slicing needs the custom size; switching it off brings back the size model from before.
    void applyNineSliceSizeModel(bool enabled, bool& prevIgnoreSize);
    static GLProgramState* normalProgramState();
    static GLProgramState* grayProgramState();
    LayoutComponent* ensureLayoutComponent();
    Widget* getWidgetParent() const;
    // The parent's content size (widget or node), zero without a parent.
    Size parentContentSize() const;

    bool _renderersMade = false;
    bool _layoutComponentEnabled = false;
    bool _unifySizeEnabled = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _touchHit = false;
    // Not owned: the camera the current touch hit through.
    const Camera* _hitCamera = nullptr;
    KeptListener<EventListenerTouchOneByOne> _touchListener;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::map<int, LayoutParameter*> _layoutParameters;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventCallback;
    ccWidgetEventCallback _editorEventCallback;
    std::string _callbackType;
    std::string _callbackName;

    class FocusNavigationController;
    static Widget* s_focusedWidget;
    static FocusNavigationController* s_focusNavigationController;

    friend class Layout;
};

// Moves the focus on releases of the d-pad keys, starting from the widget it tracks.
class Widget::FocusNavigationController {
public:
    FocusNavigationController() = default;
    ~FocusNavigationController();
    void enableFocusNavigation(bool flag);
    void setTrackedWidget(Widget* widget) { _trackedWidget = widget; }
    Widget* getTrackedWidget() const { return _trackedWidget; }
    void onKeypadKeyPressed(int32_t keyCode, Event* event);

private:
    void addKeyboardEventListener();
    void removeKeyboardEventListener();

    // Retained: the director's reset removes (and frees) every listener, and this controller goes later.
    KeptListener<EventListenerKeyboard> _keyListener;
    // Weak: cleared by the widget's destructor when it is this one.
    Widget* _trackedWidget = nullptr;
    bool _navigationEnabled = false;
    static constexpr int kKeyPriority = 1;
};

} // namespace ui
} // namespace talvik2d
