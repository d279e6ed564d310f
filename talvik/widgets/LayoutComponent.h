#pragma once

#include "runtime/Size.h"
#include "runtime/Vec2.h"
#include "scene/graph/Component.h"

namespace talvik2d {
namespace ui {

// Ties its owner's position and size to the owner's parent by edge margins, percentages or stretching.
// Every operation that reads or moves the owner does nothing without an owner.
class LayoutComponent : public Component {
public:
    enum class HorizontalEdge { None = 0, Left = 1, Right = 2, Center = 3 };
    enum class VerticalEdge { None = 0, Bottom = 1, Top = 2, Center = 3 };

    static const char* const COMPONENT_NAME;

    static LayoutComponent* create();
    // The node's layout component, made and attached when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    ~LayoutComponent() override = default;
    bool init() override;

    void setUsingPercentContentSize(bool isUsed);
    bool getUsingPercentContentSize() const { return _percentWidthEnabled && _percentHeightEnabled; }
    void setPercentContentSize(const Vec2& percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }

    Vec2 getAnchorPosition() const;
    void setAnchorPosition(const Vec2& point);
    Vec2 getPosition() const;
    void setPosition(const Vec2& position);

    bool isPositionPercentXEnabled() const { return _positionPercentXEnabled; }
    void setPositionPercentXEnabled(bool isUsed);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percentMargin);
    bool isPositionPercentYEnabled() const { return _positionPercentYEnabled; }
    void setPositionPercentYEnabled(bool isUsed);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percentMargin);

    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setHorizontalEdge(HorizontalEdge hEdge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setVerticalEdge(VerticalEdge vEdge);

    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }

    Size getSize() const;
    void setSize(const Size& size);
    bool isPercentWidthEnabled() const { return _percentWidthEnabled; }
    void setPercentWidthEnabled(bool isUsed);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percentWidth);
    bool isPercentHeightEnabled() const { return _percentHeightEnabled; }
    void setPercentHeightEnabled(bool isUsed);
    float getSizeHeight() const;
    void setSizeHeight(float height);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percentHeight);

    bool isStretchWidthEnabled() const { return _stretchWidthEnabled; }
    void setStretchWidthEnabled(bool isUsed);
    bool isStretchHeightEnabled() const { return _stretchHeightEnabled; }
    void setStretchHeightEnabled(bool isUsed);

    void setPercentOnlyEnabled(bool enable) { _percentOnlyEnabled = enable; }
    void setActiveEnabled(bool enable) { _activeEnabled = enable; }
    void refreshLayout();

protected:
    LayoutComponent();

    Node* ownerParent() const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    HorizontalEdge _horizontalEdge = HorizontalEdge::None;
    VerticalEdge _verticalEdge = VerticalEdge::None;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _positionPercentXEnabled = false;
    float _positionPercentX = 0.0f;
    bool _positionPercentYEnabled = false;
    float _positionPercentY = 0.0f;
    bool _stretchWidthEnabled = false;
    bool _stretchHeightEnabled = false;
    float _percentWidth = 0.0f;
    bool _percentWidthEnabled = false;
    float _percentHeight = 0.0f;
    bool _percentHeightEnabled = false;
    bool _activeEnabled = true;
    bool _percentOnlyEnabled = false;
};

} // namespace ui
} // namespace talvik2d
