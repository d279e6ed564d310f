#pragma once

#include "runtime/Rect.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class Node;
class Sprite;

namespace extension {

struct RgbaDoubleColor {
    double r, g, b, a;
};
struct HsvColor {
    double h, s, v;
};

// Helpers the button, the stepper and the colour pickers share.
class ControlUtils {
public:
    static Sprite* addSpriteFromFrameName(const char* name, Node* target, Vec2 pos, Vec2 anchor);
    static HsvColor hsvFromRgb(RgbaDoubleColor in);
    static RgbaDoubleColor rgbFromHsv(HsvColor in);
    static Rect rectUnion(const Rect& src1, const Rect& src2);
};

} // namespace extension
} // namespace talvik2d
