#include "widgets/Helper.h"

#include <cstdint>

#include "device/GLView.h"
#include "runtime/Director.h"
#include "scene/graph/Node.h"
#include "widgets/LayoutComponent.h"
#include "widgets/Widget.h"

namespace talvik2d {
namespace ui {

namespace {

bool s_layoutSystemActive = true;

template <class Match> Widget* seekWidget(Widget* root, const Match& match) {
    if (!root) return nullptr;
    if (match(root)) return root;
    for (Node* child : root->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* found = seekWidget(widget, match)) return found;
        }
    }
    return nullptr;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seekWidget(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seekWidget(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return seekWidget(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length) {
    if (length == 0) return std::string();
    const std::string::size_type npos = std::string::npos;
    // start + length may pass the largest count: saturate rather than wrap.
    const std::string::size_type last = length == npos || start > npos - length ? npos : start + length;
    std::string::size_type q = 0, i = 0;
    std::string::size_type begin = npos, end = npos;
    const std::string::size_type size = str.size();
    auto markEnd = [&] {
        if (q <= last) end = i;
    };
    while (i < size) {
        if (q == start) begin = i;
        markEnd();
        const unsigned char b = static_cast<unsigned char>(str[i]);
        std::string::size_type n;
        if (b < 0x80)
            n = 1;
        else if ((b & 0xE0) == 0xC0)
            n = 2;
        else if ((b & 0xF0) == 0xE0)
            n = 3;
        else if ((b & 0xF8) == 0xF0)
            n = 4;
        else
            return std::string();
        i += n;
        ++q;
    }
    markEnd();
    if (begin == npos || end == npos || end <= begin) return std::string();
    if (end > size) end = size;
    return str.substr(begin, end - begin);
}

void Helper::changeLayoutSystemActiveState(bool active) { s_layoutSystemActive = active; }

void Helper::doLayout(Node* rootNode) {
    if (!s_layoutSystemActive || !rootNode) return;
    // A refresh may reorder or drop children: walk a retained copy.
    const Vector<Node*> children = rootNode->getChildren();
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        if (component && child->getParent()) component->refreshLayout();
    }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    float x = capInsets.origin.x, y = capInsets.origin.y;
    float width = capInsets.size.width, height = capInsets.size.height;
    if (textureSize.width < width) {
        x = textureSize.width > 0 ? textureSize.width / 2 : 0.0f;
        width = textureSize.width > 0 ? 1.0f : 0.0f;
    }
    if (textureSize.height < height) {
        y = textureSize.height > 0 ? textureSize.height / 2 : 0.0f;
        height = textureSize.height > 0 ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

Rect Helper::convertBoundingBoxToScreen(Node* node) {
    if (!node) return Rect::ZERO;
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!view) return Rect::ZERO;
    const Size frameSize = view->getFrameSize();
    const Size winSize = director->getWinSize();
    const Size& size = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2());
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(size.width, size.height));
    const float scaleX = view->getScaleX(), scaleY = view->getScaleY();
    const float left = frameSize.width / 2 + scaleX * (leftBottom.x - winSize.width / 2);
    const float top = frameSize.height / 2 - scaleY * (rightTop.y - winSize.height / 2);
    return Rect(left, top, (rightTop.x - leftBottom.x) * scaleX, (rightTop.y - leftBottom.y) * scaleY);
}

} // namespace ui
} // namespace talvik2d
