#include "scene/text/LabelLetter.h"

#include <new>

#include "renderer/TextureAtlas.h"

namespace talvik2d {

LabelLetter* LabelLetter::create() {
    auto* letter = new (std::nothrow) LabelLetter();
    if (!letter) return nullptr;
    if (!letter->init()) {
        delete letter;
        return nullptr;
    }
    letter->setTextureAtlas(nullptr);
    letter->autorelease();
    return letter;
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* letter = new (std::nothrow) LabelLetter();
    if (!letter) return nullptr;
    if (!letter->initWithTexture(texture, rect, rotated)) {
        delete letter;
        return nullptr;
    }
    letter->Sprite::setVisible(false); // the node itself never draws
    letter->autorelease();
    return letter;
}

void LabelLetter::setVisible(bool visible) {
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::updateTransform() {
    if (isDirty()) {
        Mat4& toBatch = transformToBatch();
        toBatch = getNodeToParentTransform();
        float x1 = getOffsetPosition().x, y1 = getOffsetPosition().y;
        float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
        if (_flippedX) std::swap(x1, x2);
        if (_flippedY) std::swap(y1, y2);
        const float* m = toBatch.m;
        auto corner = [&](float x, float y) {
            return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], _positionZ);
        };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
        if (TextureAtlas* atlas = getTextureAtlas()) atlas->updateQuad(&_quad, getAtlasIndex());
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    TextureAtlas* atlas = getTextureAtlas();
    if (!atlas) return;
    const uint8_t alpha = _letterVisible ? _displayedOpacity : 0;
    Rgba8Color color(_displayedColor.r, _displayedColor.g, _displayedColor.b, alpha);
    if (isOpacityModifyRGB()) {
        color.r = static_cast<uint8_t>(color.r * alpha / 255);
        color.g = static_cast<uint8_t>(color.g * alpha / 255);
        color.b = static_cast<uint8_t>(color.b * alpha / 255);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    atlas->updateQuad(&_quad, getAtlasIndex());
}

} // namespace talvik2d
