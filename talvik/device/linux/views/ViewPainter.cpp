#include "device/linux/views/ViewPainter.h"

#include <algorithm>
#include <cmath>

#include "device/GLView.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Mat4.h"
#include "runtime/Rgba8Color.h"
#include "runtime/RgbaFloatColor.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

namespace talvik2d {
namespace viewkit {

namespace {
constexpr unsigned int kViewScissorTest = 0x0C11; // GL_SCISSOR_TEST
// The views' nodes are drawn under transforms that change from view to view.
constexpr uint32_t kRedo = Node::FLAGS_TRANSFORM_DIRTY;

uint8_t byteOf(float unit) { return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255)); }

Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// The radius a rectangle's outline is drawn with: none when too small to show.
float drawnRadius(const Rect& rect, float radius) {
    const float r = std::min({radius, rect.size.width / 2, rect.size.height / 2});
    return r <= 0.5f ? 0 : r;
}

// A convex shape into the stencil, under the transform and the current projection.
void drawStencilShape(const std::vector<Vec2>& points, const Mat4& transform) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!program || points.size() < 3) return;
    const float white[4] = {1, 1, 1, 1};
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith4fv(program->getUniformLocation("u_color"), white, 1);
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), points.data());
    gl.DrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(points.size()));
    Renderer::countDrawCall(points.size());
}
} // namespace

bool ViewPainter::clipsRounded(const UIView& view) {
    return view.clipsToBounds() && view.roundedCorners() != 0 &&
           drawnRadius(view.bounds(), view.cornerRadius()) > 0;
}

ViewPainter::ViewPainter() = default;

ViewPainter::~ViewPainter() {
    for (CustomCommand* c : _commands) delete c;
}

CustomCommand* ViewPainter::command() {
    if (_usedCommands == _commands.size()) _commands.push_back(new CustomCommand());
    return _commands[_usedCommands++];
}

void ViewPainter::paintWindows(Renderer* renderer) {
    if (!renderer) return;
    _renderer = renderer;
    _screenHeight = UIScreen::mainScreen()->bounds().size.height;
    _usedCommands = 0;
    _usedRounded = 0;
    _roundedOpen.clear();
    _clips.clear();
    _transform = Mat4::IDENTITY;
    const std::vector<WindowPtr> windows = UIApplication::sharedApplication()->windows();
    for (const WindowPtr& window : windows) paintView(window.get(), Vec2(), 1);
}

void ViewPainter::paintView(UIView* view, const Vec2& origin, float alpha, float screenHeight, Renderer* renderer) {
    if (!renderer || !view) return;
    _renderer = renderer;
    _screenHeight = screenHeight;
    _usedCommands = 0;
    _usedRounded = 0;
    _roundedOpen.clear();
    _clips.clear();
    _transform = Mat4::IDENTITY;
    // The tree's own place on the screen does not count: the picture starts at its corner.
    const Vec2 at = origin - view->frame().origin - view->translation();
    paintView(view, at, alpha);
}

void ViewPainter::paintView(UIView* view, const Vec2& parentOrigin, float parentAlpha) {
    if (view->hidden()) return;
    const float alpha = parentAlpha * ViewAnimation::presentedAlpha(view, view->alpha());
    if (alpha < 0.004f) return;
    view->layoutSubviews();
    const Rect f = ViewAnimation::presentedFrame(view, view->frame());
    const Vec2 t = ViewAnimation::presentedTranslation(view, view->translation());
    const Rect r(parentOrigin + f.origin + t, f.size);
    // A rotated view turns about its centre, with everything it holds.
    const Mat4 outer = _transform;
    const float turn = view->rotation();
    if (turn != 0) {
        const float cx = r.origin.x + r.size.width / 2, cy = glY(r.origin.y + r.size.height / 2);
        Mat4 about, spin, back;
        Mat4::createTranslation(cx, cy, 0, &about);
        Mat4::createRotation(Vec3(0, 0, 1), -turn, &spin); // y up: clockwise on the screen
        Mat4::createTranslation(-cx, -cy, 0, &back);
        _transform = outer * about * spin * back;
    }
    const bool visible = _clips.empty() || _clips.back().intersectsRect(onScreen(r));
    if (visible) view->drawContent(*this, r, alpha);
    const bool clips = view->clipsToBounds();
    if (clips && !visible) {
        _transform = outer;
        return;
    }
    const bool rounded = clips && clipsRounded(*view);
    if (clips) pushClip(onScreen(r));
    if (rounded) pushRoundedClip(r, view->cornerRadius(), view->roundedCorners());
    const Vec2 childOrigin = r.origin - view->bounds().origin;
    const std::vector<ViewPtr> children = view->subviews();
    for (const ViewPtr& child : children) paintView(child.get(), childOrigin, alpha);
    if (rounded) popRoundedClip();
    if (clips) popClip();
    // Above the children, as the platform's masking layers draw it.
    if (rounded && view->borderWidth() > 0)
        fillRect(view->borderNode(), r, UIColor::clear(), view->cornerRadius(), view->borderWidth(),
                 view->borderColor(), alpha, view->roundedCorners());
    _transform = outer;
}

Rect ViewPainter::onScreen(const Rect& rect) const {
    if (_transform == Mat4::IDENTITY) return rect;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const float xs[2] = {rect.getMinX(), rect.getMaxX()}, ys[2] = {rect.getMinY(), rect.getMaxY()};
    for (int i = 0; i < 4; ++i) {
        Vec3 p(xs[i & 1], glY(ys[i >> 1]), 0);
        _transform.transformPoint(&p);
        const float y = glY(p.y);
        x0 = i ? std::min(x0, p.x) : p.x, x1 = i ? std::max(x1, p.x) : p.x;
        y0 = i ? std::min(y0, y) : y, y1 = i ? std::max(y1, y) : y;
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void ViewPainter::pushClip(const Rect& rect) {
    const Rect clip = _clips.empty() ? rect : intersection(_clips.back(), rect);
    _clips.push_back(clip);
    CustomCommand* c = command();
    c->init(0);
    const float bottom = glY(clip.getMaxY());
    c->func = [clip, bottom] {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (!view) return;
        GL::setEnabled(kViewScissorTest, true);
        view->setScissorInPoints(clip.origin.x, bottom, clip.size.width, clip.size.height);
    };
    _renderer->addCommand(c);
}

void ViewPainter::popClip() {
    _clips.pop_back();
    CustomCommand* c = command();
    c->init(0);
    if (_clips.empty()) {
        c->func = [] { GL::setEnabled(kViewScissorTest, false); };
    } else {
        const Rect clip = _clips.back();
        const float bottom = glY(clip.getMaxY());
        c->func = [clip, bottom] {
            if (GLView* view = Director::getInstance()->getOpenGLView())
                view->setScissorInPoints(clip.origin.x, bottom, clip.size.width, clip.size.height);
        };
    }
    _renderer->addCommand(c);
}

void ViewPainter::pushRoundedClip(const Rect& rect, float radius, unsigned corners) {
    if (_usedRounded == _rounded.size()) _rounded.emplace_back();
    RoundedClip* clip = &_rounded[_usedRounded++];
    outline(rect, radius, corners, clip->points);
    clip->transform = _transform;
    _roundedOpen.push_back(clip);
    CustomCommand* c = command();
    c->init(0);
    // Decided when drawing: a picture's render texture may have no stencil where the screen has one.
    c->func = [clip] {
        GLint bits = 0;
        glDispatch().GetIntegerv(GL_STENCIL_BITS, &bits);
        clip->active = StencilStateManager::getCurrentStencilLayer() + 1 < bits;
        if (!clip->active) return;
        clip->stencil.onBeforeVisit();
        drawStencilShape(clip->points, clip->transform);
        clip->stencil.onAfterDrawStencil();
    };
    _renderer->addCommand(c);
}

void ViewPainter::popRoundedClip() {
    RoundedClip* clip = _roundedOpen.back();
    _roundedOpen.pop_back();
    CustomCommand* c = command();
    c->init(0);
    c->func = [clip] {
        if (clip->active) clip->stencil.onAfterVisit();
    };
    _renderer->addCommand(c);
}

void ViewPainter::fillRect(DrawNode* node, const Rect& rect, const UIColor& fill, float radius, float borderWidth,
                           const UIColor& border, float alpha, unsigned corners) {
    if (!node) return;
    node->clear();
    const bool hasFill = fill.a * alpha > 0.002f;
    const bool hasBorder = borderWidth > 0 && border.a * alpha > 0.002f;
    if (!hasFill && !hasBorder) return;
    std::vector<Vec2> points;
    outline(rect, radius, corners, points);
    // The shapes blend premultiplied.
    const float fa = hasFill ? fill.a * alpha : 0, ba = hasBorder ? border.a * alpha : 0;
    const RgbaFloatColor fillColor(fill.r * fa, fill.g * fa, fill.b * fa, fa);
    const RgbaFloatColor borderColor(border.r * ba, border.g * ba, border.b * ba, ba);
    node->drawPolygon(points.data(), static_cast<int>(points.size()), fillColor, hasBorder ? borderWidth / 2 : 0,
                      borderColor);
    node->visit(_renderer, _transform, kRedo);
}

void ViewPainter::outline(const Rect& rect, float radius, unsigned corners, std::vector<Vec2>& points) const {
    // In y-up points: a rectangle, or four quarter arcs.
    const float x0 = rect.getMinX(), x1 = rect.getMaxX();
    const float top = glY(rect.getMinY()), bottom = glY(rect.getMaxY());
    const float r = drawnRadius(rect, radius);
    if (r <= 0) {
        points = {Vec2(x0, bottom), Vec2(x1, bottom), Vec2(x1, top), Vec2(x0, top)};
        return;
    }
    const int steps = 6;
    const Vec2 centres[4] = {Vec2(x1 - r, bottom + r), Vec2(x1 - r, top - r), Vec2(x0 + r, top - r),
                             Vec2(x0 + r, bottom + r)};
    const float starts[4] = {-1.5707963f, 0, 1.5707963f, 3.1415926f};
    // Bottom right, top right, top left, bottom left (counter-clockwise, y up).
    const unsigned bits[4] = {8, 2, 1, 4};
    const Vec2 square[4] = {Vec2(x1, bottom), Vec2(x1, top), Vec2(x0, top), Vec2(x0, bottom)};
    points.clear();
    for (int corner = 0; corner < 4; ++corner) {
        if (!(corners & bits[corner])) {
            points.push_back(square[corner]);
            continue;
        }
        for (int i = 0; i <= steps; ++i) {
            const float a = starts[corner] + 1.5707963f * static_cast<float>(i) / steps;
            points.emplace_back(centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a));
        }
    }
}

void ViewPainter::fillShapes(DrawNode* node, const std::vector<Shape>& shapes, float alpha) {
    if (!node) return;
    node->clear();
    std::vector<Vec2> points;
    for (const Shape& shape : shapes) {
        outline(shape.rect, shape.radius, 15, points);
        const float a = shape.fill.a * alpha;
        node->drawSolidPoly(points.data(), static_cast<unsigned int>(points.size()),
                            RgbaFloatColor(shape.fill.r * a, shape.fill.g * a, shape.fill.b * a, a));
    }
    if (!shapes.empty()) node->visit(_renderer, _transform, kRedo);
}

void ViewPainter::drawLabel(Label* label, const Rect& rect, const UIColor& color, float alpha, int alignment) {
    if (!label) return;
    label->setTextColor(Rgba8Color(byteOf(color.r), byteOf(color.g), byteOf(color.b), 255));
    label->setOpacity(byteOf(color.a * alpha));
    const Size size = label->getContentSize();
    float x = rect.origin.x;
    if (alignment == 1) x += (rect.size.width - size.width) / 2;
    if (alignment == 2) x += rect.size.width - size.width;
    const float y = rect.origin.y + (rect.size.height - size.height) / 2;
    label->setAnchorPoint(Vec2(0, 1));
    label->setPosition(Vec2(std::round(x), std::round(glY(y))));
    label->visit(_renderer, _transform, kRedo);
}

void ViewPainter::drawSprite(Sprite* sprite, const Rect& rect, float alpha) {
    if (!sprite) return;
    const Size size = sprite->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    sprite->setAnchorPoint(Vec2(0, 1));
    sprite->setPosition(Vec2(rect.origin.x, glY(rect.origin.y)));
    sprite->setScaleX(rect.size.width / size.width);
    sprite->setScaleY(rect.size.height / size.height);
    sprite->setOpacity(byteOf(alpha));
    sprite->visit(_renderer, _transform, kRedo);
}

} // namespace viewkit
} // namespace talvik2d
