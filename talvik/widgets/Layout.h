#pragma once

#include <functional>
#include <memory>
#include <string>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Vector.h"
#include "widgets/Widget.h"

namespace talvik2d {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class LayoutManager;
class Scale9Sprite;

// How a layout manager sees its container.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// The container widget: a colour, gradient or image background, clipping by stencil or scissor, and a lazy
// layout pass (absolute, vertical, horizontal or relative) over its widget children.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType { NONE = 0, SOLID = 1, GRADIENT = 2 };

    static Layout* create();
    ~Layout() override;

    // ---- background ----
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _backGroundColorType; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundImageScale9Enabled; }
    void setBackGroundColor(const Rgb8Color& color);
    const Rgb8Color& getBackGroundColor() const { return _backGroundColor; }
    void setBackGroundColor(const Rgb8Color& startColor, const Rgb8Color& endColor);
    const Rgb8Color& getBackGroundStartColor() const { return _backGroundStartColor; }
    const Rgb8Color& getBackGroundEndColor() const { return _backGroundEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _backGroundColorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _backGroundColorVector; }
    void setBackGroundImageColor(const Rgb8Color& color);
    void setBackGroundImageOpacity(uint8_t opacity);
    const Rgb8Color& getBackGroundImageColor() const { return _backGroundImageColor; }
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    void removeBackGroundImage();
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    ResourceData getRenderFile() const;
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage; }

    // ---- clipping ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The clipping rectangle in world points, recomputed when marked dirty.
    const Rect& getClippingRect();

    // ---- layout pass ----
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    virtual void forceDoLayout();
    virtual void requestDoLayout() { _layoutDirty = true; }
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

    // ---- focus ----
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    std::function<int(FocusDirection, Widget*)> childIndexChooser;

    // ---- node and widget overrides ----
    std::string getDescription() const override { return "Layout"; }
    using Widget::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;

    // How many layout passes ran (each dirty frame costs one).
    int getLayoutPassCount() const { return _layoutPassCount; }

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override { Widget::copyClonedWidgetChildren(model); }

    void supplyMissingLayoutParameter(Widget* widget);
    void addBackGroundImage();
    void updateBackGroundImagePlacement();
    void updateStencilShape();
    void visitWithStencilClipping(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void visitWithScissorClipping(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void computeClippingRect();

    // ---- focus helpers ----
    int nearestChildIndex(FocusDirection direction, Widget* baseWidget);
    int farthestChildIndex(FocusDirection direction, Widget* baseWidget);
    int firstFocusableChildIndex();
    float nearestFocusableDistance(Widget* baseWidget);
    float farthestFocusableDistance(Widget* baseWidget);
    float focusableDistance(Widget* baseWidget, bool nearest);
    int childIndexByDistance(FocusDirection direction, Widget* baseWidget, bool nearest);
    static Vec2 worldCentreOf(Widget* widget);
    Size accumulatedChildrenSize();
    Widget* widgetChildFrom(ssize_t index);
    Widget* firstLeafWidget();
    void chooseChildSearch(FocusDirection direction, Widget* baseWidget);
    Widget* enterFocusIntoChild(FocusDirection direction, Widget* current);
    bool hasFocusableChild();
    Widget* focusPreviousChild(FocusDirection direction, Widget* current);
    Widget* focusNextChild(FocusDirection direction, Widget* current);
    Widget* focusAdjacentChild(FocusDirection direction, Widget* current, bool forward);
    Widget* leaveOrStay(FocusDirection direction, Widget* current);
    static bool isAtContainerEdge(Widget* widget, FocusDirection direction);
    static bool hasLoopingAncestor(Widget* widget, FocusDirection direction);

    bool _backGroundImageScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFile;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _backGroundColorType = BackGroundColorType::NONE;
    TextureResType _backGroundImageResType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Rgb8Color _backGroundImageColor = Rgb8Color::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorLayer = nullptr;
    LayerGradient* _gradientLayer = nullptr;
    Rgb8Color _backGroundColor = Rgb8Color::WHITE;
    Rgb8Color _backGroundStartColor = Rgb8Color::WHITE;
    Rgb8Color _backGroundEndColor = Rgb8Color::WHITE;
    Vec2 _backGroundColorVector{0.0f, -1.0f};
    uint8_t _backGroundColorOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _stencilNode = nullptr;
    bool _scissorWasEnabled = false;
    Rect _savedScissorRect;
    Rect _clippingRect;
    // Only valid while the last computation ran; searched afresh (cleared first) on every computation.
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;
    std::unique_ptr<StencilStateManager> _stencilState;
    GroupCommand _clippingGroupCommand;
    CustomCommand _beforeStencilCommand;
    CustomCommand _afterStencilDrawCommand;
    CustomCommand _afterStencilCommand;
    CustomCommand _beforeScissorCommand;
    CustomCommand _afterScissorCommand;
    bool _layoutDirty = true;
    bool _interceptingTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _focusEntering = false;
    int _layoutPassCount = 0;

    friend class Widget;
};

} // namespace ui
} // namespace talvik2d
