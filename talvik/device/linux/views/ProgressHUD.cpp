#include "device/linux/views/ProgressHUD.h"

#include <cmath>

#include "device/linux/views/ViewPainter.h"
#include "scene/extras/DrawNode.h"

namespace talvik2d {
namespace viewkit {

ProgressHUD::ProgressHUD(const Rect& frame) : UIView(frame) { setBackgroundColor(UIColor::clear()); }

ProgressHUD::~ProgressHUD() {
    if (_ring) _ring->release();
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const ViewPtr& view, bool) {
    if (!view) return nullptr;
    auto hud = std::make_shared<ProgressHUD>(view->bounds());
    view->addSubview(hud);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const ViewPtr& view) {
    if (!view) return nullptr;
    const auto& children = view->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it)) return hud;
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(const ViewPtr& view, bool) {
    const auto hud = HUDForView(view);
    if (!hud) return false;
    hud->removeFromSuperview();
    return true;
}

void ProgressHUD::drawContent(ViewPainter& painter, const Rect& rect, float alpha) {
    UIView::drawContent(painter, rect, alpha);
    const Rect box(rect.origin.x + (rect.size.width - 80) / 2, rect.origin.y + (rect.size.height - 80) / 2, 80, 80);
    painter.fillRect(paintNode(), box, UIColor::black(0.8f), 8, 0, UIColor(), alpha);
    if (!_ring) {
        _ring = DrawNode::create();
        if (!_ring) return;
        _ring->retain();
    }
    // Dots fading round the ring.
    std::vector<ViewPainter::Shape> dots;
    for (int i = 0; i < 8; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 8;
        const Rect dot(box.origin.x + 40 + 18 * std::cos(a) - 3, box.origin.y + 40 + 18 * std::sin(a) - 3, 6, 6);
        dots.push_back({dot, UIColor::white(0.3f + 0.7f * static_cast<float>(i) / 7), 3});
    }
    painter.fillShapes(_ring, dots, alpha);
}

} // namespace viewkit
} // namespace talvik2d
