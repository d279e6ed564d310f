#pragma once

#include "runtime/Ref.h"
#include "runtime/Vec2.h"
#include "runtime/Vector.h"
#include "widgets/Widget.h"

namespace talvik2d {

class Node;

namespace ui {

class LayoutProtocol;
class RelativeLayoutParameter;

// Computes the positions of a container's widget children in one pass; never changes sizes.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// Left to right.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearHorizontalLayoutManager() = default;
};

// Top to bottom. Positions are set with the node's two-value setter: position percents stay as they were.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearVerticalLayoutManager() = default;
};

// Against the parent's edges and centre or against named siblings; a widget whose sibling is never placed
// (a cycle, a self-reference) keeps its position after as many passes as there are widgets.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    RelativeLayoutManager() = default;
    // False when the widget must wait for its sibling.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();
    Widget* getRelativeWidget(Widget* widget);

    Vector<Widget*> _widgetChildren;
    int _widgetChildrenCount = 0;
    Widget* _widget = nullptr;
    Vec2 _finalPosition;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace ui
} // namespace talvik2d
