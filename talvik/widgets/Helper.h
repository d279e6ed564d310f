#pragma once

#include <string>

#include "runtime/Rect.h"

namespace talvik2d {

class Node;

namespace ui {

class Widget;

// Free helpers of the widget toolkit.
class Helper {
public:
    // Depth-first, pre-order over widget children only; null when nothing matches or the root is null.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // Characters start .. start + length - 1 of a UTF-8 string (fewer when it ends first); the largest
    // length means up to the end. Empty for a zero length, a start past the end or a malformed lead byte.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);

    static void changeLayoutSystemActiveState(bool active);
    // Refreshes the layout components of the node's direct children; nothing for a null node.
    static void doLayout(Node* rootNode);

    // Cap insets cut to what a texture of that size can hold: an axis the insets overfill becomes a band one
    // point wide at the texture's middle. A NaN extent is not
    // smaller than anything and is kept.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // The node's box on the device view, origin at the top left, y down; zero for a null node or no view.
    static Rect convertBoundingBoxToScreen(Node* node);
};

} // namespace ui
} // namespace talvik2d
