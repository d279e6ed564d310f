#pragma once

#include <deque>
#include <vector>

#include "device/linux/views/UIView.h"
#include "renderer/StencilStateManager.h"
#include "runtime/Mat4.h"

namespace talvik2d {
class Renderer;
class DrawNode;
class Label;
class Sprite;
class CustomCommand;

namespace viewkit {

// Draws the visible windows, back to front, above whatever the renderer has queued (the game's scene):
// rectangles with rounded corners and borders, labels, images, children clipped to their parents. Screen
// points go y down; the engine's drawing goes y up over the same design size.
class ViewPainter {
public:
    ViewPainter();
    ~ViewPainter();
    ViewPainter(const ViewPainter&) = delete;
    ViewPainter& operator=(const ViewPainter&) = delete;

    void paintWindows(Renderer* renderer);
    void paintView(UIView* view, const Vec2& parentOrigin, float parentAlpha);
    // One view tree on a screen of that height (pictures of views).
    void paintView(UIView* view, const Vec2& origin, float alpha, float screenHeight, Renderer* renderer);

    // For the views' drawContent.
    void fillRect(DrawNode* node, const Rect& rect, const UIColor& fill, float radius, float borderWidth,
                  const UIColor& border, float alpha, unsigned corners = 15);
    // Several filled shapes on one node, drawn once (a node is drawn at most once a frame).
    struct Shape {
        Rect rect;
        UIColor fill;
        float radius;
    };
    void fillShapes(DrawNode* node, const std::vector<Shape>& shapes, float alpha);
    // alignment: 0 left, 1 centre, 2 right inside the rectangle; vertically centred.
    void drawLabel(Label* label, const Rect& rect, const UIColor& color, float alpha, int alignment);
    void drawSprite(Sprite* sprite, const Rect& rect, float alpha);
    Renderer* renderer() const { return _renderer; }
    // A view that clips to its bounds with rounded corners clips its children to that shape and draws its
    // border above them.
    static bool clipsRounded(const UIView& view);

private:
    float glY(float screenY) const { return _screenHeight - screenY; }
    // The box on the screen around a rectangle drawn under the current transform.
    Rect onScreen(const Rect& rect) const;
    void outline(const Rect& rect, float radius, unsigned corners, std::vector<Vec2>& points) const;
    void pushClip(const Rect& rect);
    void popClip();
    // The stencil around the children of a view that clips rounded; the scissor alone where the surface
    // drawn into has no stencil bits left.
    void pushRoundedClip(const Rect& rect, float radius, unsigned corners);
    void popRoundedClip();
    CustomCommand* command();

    Renderer* _renderer = nullptr;
    float _screenHeight = 0;
    // Screen rectangles, around the rotated views that clip.
    std::vector<Rect> _clips;
    // What the rotated views on the way turn their drawing by (engine points, y up).
    Mat4 _transform;
    std::deque<CustomCommand*> _commands;
    size_t _usedCommands = 0;
    struct RoundedClip {
        StencilStateManager stencil;
        // The shape in engine points and the transform it is drawn under.
        std::vector<Vec2> points;
        Mat4 transform;
        // Whether the stencil took this level when the frame drew.
        bool active = false;
    };
    std::deque<RoundedClip> _rounded;
    size_t _usedRounded = 0;
    std::vector<RoundedClip*> _roundedOpen;
};

} // namespace viewkit
} // namespace talvik2d
