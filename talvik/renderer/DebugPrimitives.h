#pragma once

namespace talvik2d {

class Vec2;

// Immediate GL drawing of points, lines and polylines in one flat colour, for debug overlays drawn from
// inside a custom command (the current projection and model-view are the caller's). Main thread only.
namespace DebugPrimitives {

void ensureInitialized();
// Releases the program; the next drawing call takes it from the cache again.
void free();
void setDrawColorBytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// In points: multiplied by the content scale factor.
void setPointSize(float pointSize);
// Each does nothing, with a log line, when the program cannot be found.
void drawPoint(const Vec2& point);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawPoly(const Vec2* points, unsigned int count, bool closed);

} // namespace DebugPrimitives
} // namespace talvik2d
