#include "extensions/controls/ControlUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/graph/Sprite.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace extension {

Sprite* ControlUtils::addSpriteFromFrameName(const char* name, Node* target, Vec2 pos, Vec2 anchor) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(name);
    if (!sprite) return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    if (target) target->addChild(sprite);
    return sprite;
}

HsvColor ControlUtils::hsvFromRgb(RgbaDoubleColor in) {
    HsvColor out;
    const double max = std::max({in.r, in.g, in.b});
    const double min = std::min({in.r, in.g, in.b});
    const double delta = max - min;
    if (!(max > 0.0)) {
        out.h = -1;
        out.s = 0;
        out.v = max;
        return out;
    }
    out.s = delta / max;
    out.v = max;
    if (delta == 0.0) {
        out.h = std::numeric_limits<double>::quiet_NaN(); // a grey has no hue
        return out;
    }
    if (in.r >= max)
        out.h = (in.g - in.b) / delta;
    else if (in.g >= max)
        out.h = 2.0 + (in.b - in.r) / delta;
    else
        out.h = 4.0 + (in.r - in.g) / delta;
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RgbaDoubleColor ControlUtils::rgbFromHsv(HsvColor in) {
    RgbaDoubleColor out{0, 0, 0, 1};
    if (in.s <= 0.0) {
        if (std::isnan(in.h)) out.r = out.g = out.b = in.v;
        return out;
    }
    double hh = in.h;
    if (std::isnan(hh) || hh >= 360.0) hh = 0.0; // a grey's hue, or a full turn
    hh /= 60.0;
    const long i = saturated<long>(hh);
    const double ff = hh - static_cast<double>(i);
    const double p = in.v * (1.0 - in.s);
    const double q = in.v * (1.0 - (in.s * ff));
    const double t = in.v * (1.0 - (in.s * (1.0 - ff)));
    switch (i) {
    case 0:
        out.r = in.v, out.g = t, out.b = p;
        break;
    case 1:
        out.r = q, out.g = in.v, out.b = p;
        break;
    case 2:
        out.r = p, out.g = in.v, out.b = t;
        break;
    case 3:
        out.r = p, out.g = q, out.b = in.v;
        break;
    case 4:
        out.r = t, out.g = p, out.b = in.v;
        break;
    default:
        out.r = in.v, out.g = p, out.b = q;
        break;
    }
    return out;
}

Rect ControlUtils::rectUnion(const Rect& src1, const Rect& src2) {
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace extension
} // namespace talvik2d
