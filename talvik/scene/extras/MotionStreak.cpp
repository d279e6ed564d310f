#include "scene/extras/MotionStreak.h"

#include <new>

#include "renderer/BackgroundPainter.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/ShapeBufferPainter.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/extras/PolylineStrip.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

MotionStreak::MotionStreak() = default;

MotionStreak::~MotionStreak() {
    if (_texture) _texture->release();
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Rgb8Color& color, Texture2D* texture) {
    MotionStreak* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initWithFade(fade, minSeg, stroke, color, texture)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Rgb8Color& color,
                                   const std::string& imagePath) {
    MotionStreak* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initWithFade(fade, minSeg, stroke, color, imagePath)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Rgb8Color& color,
                                const std::string& imagePath) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(imagePath);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Rgb8Color& color, Texture2D* texture) {
    // The point arrays are sized from the fade time: none or a negative one sizes nothing sensible.
    if (!(fade > 0.0f) || fade > 3600.0f) {
        log("MotionStreak: refused a fade time of %g s", static_cast<double>(fade));
        return false;
    }
    Node::setPosition(0.0f, 0.0f);
    setAnchorPoint(Vec2());
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2();
    _fastMode = true;
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    _fadeDelta = 1.0f / fade;
    _maxPoints = saturated<unsigned>(fade * 60.0f) + 2;
    _nuPoints = _previousNuPoints = 0;
    try {
        _pointState.assign(_maxPoints, 0.0f);
        _pointVertexes.assign(_maxPoints, Vec2());
        _vertices.assign(_maxPoints * 2, Vec2());
        _texCoords.assign(_maxPoints * 4, 0.0f);
        _colorPointer.assign(_maxPoints * 8, 0);
    } catch (const std::bad_alloc&) {
        log("MotionStreak: out of memory for %u points", _maxPoints);
        return false;
    }
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (BackgroundPainter::hasCurrentContext())
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

void MotionStreak::setPosition(float x, float y) {
    _startingPositionInitialized = true;
    _positionR = Vec2(x, y);
}

void MotionStreak::getPosition(float* x, float* y) const {
    if (x) *x = _positionR.x;
    if (y) *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
}

Vec3 MotionStreak::getPosition3D() const { return Vec3(_positionR.x, _positionR.y, getPositionZ()); }

void MotionStreak::tintWithColor(const Rgb8Color& color) {
    setColor(color);
    for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i * 4] = color.r;
        _colorPointer[i * 4 + 1] = color.g;
        _colorPointer[i * 4 + 2] = color.b;
    }
}

void MotionStreak::reset() { _nuPoints = 0; }

void MotionStreak::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void MotionStreak::update(float delta) {
    if (!_startingPositionInitialized || _maxPoints == 0) return;
    delta *= _fadeDelta;

    unsigned int mov = 0;
    for (unsigned int i = 0; i < _nuPoints; ++i) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0.0f) {
            ++mov;
            continue;
        }
        const unsigned int newIdx = i - mov;
        if (mov > 0) {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            for (unsigned int k = 0; k < 3; ++k) {
                _colorPointer[newIdx * 8 + k] = _colorPointer[i * 8 + k];
                _colorPointer[newIdx * 8 + 4 + k] = _colorPointer[i * 8 + 4 + k];
            }
        }
        const unsigned char alpha = static_cast<unsigned char>(saturatedInt(_pointState[newIdx] * 255.0f));
        _colorPointer[newIdx * 8 + 3] = alpha;
        _colorPointer[newIdx * 8 + 7] = alpha;
    }
    _nuPoints -= mov;

    bool appendNewPoint = true;
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        const bool a1 = _pointVertexes[_nuPoints - 1].distanceSquared(_positionR) < _minSeg;
        const bool a2 =
            _nuPoints == 1 ? false : _pointVertexes[_nuPoints - 2].distanceSquared(_positionR) < _minSeg * 2.0f;
        if (a1 || a2) appendNewPoint = false;
    }

    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        const unsigned int offset = _nuPoints * 8;
        const Rgb8Color& color = getDisplayedColor();
        for (unsigned int edge = 0; edge < 2; ++edge) {
            _colorPointer[offset + edge * 4] = color.r;
            _colorPointer[offset + edge * 4 + 1] = color.g;
            _colorPointer[offset + edge * 4 + 2] = color.b;
            _colorPointer[offset + edge * 4 + 3] = 255;
        }
        if (_nuPoints > 0 && _fastMode) {
            if (_nuPoints > 1)
                polylineToTriangleStrip(_pointVertexes.data(), _stroke, _vertices.data(), _nuPoints, 1);
            else
                polylineToTriangleStrip(_pointVertexes.data(), _stroke, _vertices.data(), 0, 2);
        }
        ++_nuPoints;
    }

    if (!_fastMode) polylineToTriangleStrip(_pointVertexes.data(), _stroke, _vertices.data(), 0, _nuPoints);

    if (_nuPoints && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 4] = 0.0f;
            _texCoords[i * 4 + 1] = texDelta * i;
            _texCoords[i * 4 + 2] = 1.0f;
            _texCoords[i * 4 + 3] = texDelta * i;
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || _nuPoints <= 1) return;
    // The ribbon as this visit sees it (copied while it may change before the frame is drawn), and the renderer's
    // command when the streak's own is queued already: each visit draws as it stood.
    const size_t vertices = static_cast<size_t>(_nuPoints) * 2;
    Ribbon ribbon{_vertices.data(), _colorPointer.data(), _texCoords.data(), static_cast<int>(vertices), _texture,
                  _blendFunc};
    if (renderer->visitsMayChange()) {
        ribbon.positions = renderer->keepCopy(_vertices.data(), vertices);
        ribbon.colours = renderer->keepCopy(_colorPointer.data(), vertices * 4);
        ribbon.texCoords = renderer->keepCopy(_texCoords.data(), vertices * 2);
    }
    CustomCommand* command = renderer->commandFor(&_customCommand);
    command->init(_globalZOrder, transform, flags);
    command->func = [this, transform, ribbon] { onDraw(transform, ribbon); };
    renderer->addCommand(command);
}

void MotionStreak::onDraw(const Mat4& transform, const Ribbon& ribbon) {
    // Without a texture (an image that did not load) there is nothing to draw the ribbon with.
    if (!ribbon.texture) return;
    if (!_glProgramState)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    ShapeBufferPainter::drawSeparateArrays(getGLProgram(), transform, ribbon.blend, ribbon.texture->getName(),
                                           ShapeBufferPainter::Mode::TriangleStrip, &ribbon.positions->x,
                                           ribbon.colours, ribbon.texCoords, ribbon.count);
}

} // namespace talvik2d
