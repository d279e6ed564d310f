#include "scene/graph/LayerColor.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>

#include "renderer/BackgroundPainter.h"
#include "renderer/ColorStripPainter.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Vec4.h"

namespace talvik2d {

namespace {

Size layerColorWindowSize() {
    Director* director = Director::getInstance();
    return director ? director->getWinSize() : Size(0.0f, 0.0f);
}

} // namespace

LayerColor::LayerColor() {
    _squareColors[0] = _squareColors[1] = _squareColors[2] = _squareColors[3] = RgbaFloatColor(0, 0, 0, 0);
}

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Rgba8Color& color, float width, float height) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (!layer) return nullptr;
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Rgba8Color& color) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (!layer) return nullptr;
    layer->initWithColor(color);
    layer->autorelease();
    return layer;
}

bool LayerColor::init() {
    const Size size = layerColorWindowSize();
    return initWithColor(Rgba8Color(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Rgba8Color& color) {
    const Size size = layerColorWindowSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Rgba8Color& color, float width, float height) {
    Layer::init();
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& vertex : _squareVertices) vertex.set(0.0f, 0.0f);
    updateColor();
    setContentSize(Size(width, height));
    takeProgramState();
    return true;
}

void LayerColor::takeProgramState() {
    // Without a GL context (layers made by headless runs) the program cache must not be built yet; the
    // first draw takes the program then.
    if (_glProgramState || !BackgroundPainter::hasCurrentContext()) return;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP"));
}

std::string LayerColor::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerColor | Tag = %d>", _tag);
    return text;
}

void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].set(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    const RgbaFloatColor color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                               _displayedOpacity / 255.0f);
    for (RgbaFloatColor& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    takeProgramState();
    for (int i = 0; i < 4; ++i) {
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        position = _modelViewTransform * position;
        _noMVPVertices[i].set(position.x / position.w, position.y / position.w, position.z / position.w);
    }
    if (!renderer) return;
    // The strip as it stands now, and the renderer's command when the layer's own is queued already: a layer
    // visited again before the frame is drawn draws each visit as it stood.
    CustomCommand* command = renderer->commandFor(&_customCommand);
    command->init(_globalZOrder, transform, flags);
    Strip strip;
    std::copy(std::begin(_noMVPVertices), std::end(_noMVPVertices), strip.vertices.begin());
    std::copy(std::begin(_squareColors), std::end(_squareColors), strip.colours.begin());
    command->func = [this, transform, flags, strip] { onDraw(transform, flags, strip); };
    renderer->addCommand(command);
}

void LayerColor::onDraw(const Mat4& transform, uint32_t /*flags*/, const Strip& strip) {
    ColorStripPainter::drawStrip(getGLProgram(), transform, _blendFunc, strip.vertices.data(), strip.colours.data(), 4);
}

} // namespace talvik2d
