#pragma once

// The 3D module's record snapshots as the tables give them to scripts.
#include <jsapi.h>

#include "mesh3d/Animation3D.h"

namespace talvik2d {

// {translateCurve, rotCurve, scaleCurve}, each a fresh array of {time, value: [components]} or null, so the
// cache's memory never reaches a script; null for no curve (and, with an exception pending, for no memory).
JS::Value boneCurveToScript(JSContext* cx, const Animation3D::Curve* curve);

} // namespace talvik2d
