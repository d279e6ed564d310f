// Label: visiting, drawing, effects, colours and letter sprites.
#include <cmath>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/Label.h"
#include "scene/text/LabelLetter.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
RgbaFloatColor labelFloatColor(const Rgba8Color& c) {
    return RgbaFloatColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
} // namespace

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    if (_systemFontDirty || _contentDirty) updateContent();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        markTransformChanged();
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformChanged();
        _shadowDirty = false;
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (_children.empty() && !_textSprite && !visibleByCamera) return;
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    auto drawSelf = [&]() {
        if (_textSprite)
            drawTextSprite(renderer, flags);
        else if (visibleByCamera && !_utf8Text.empty())
            draw(renderer, _modelViewTransform, flags);
    };
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child && child->getLocalZOrder() < 0)
                child->visit(renderer, _modelViewTransform, flags);
            else
                break;
        }
        drawSelf();
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else {
        drawSelf();
    }
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags) {
    if (_shadowNode) _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNodes.empty() || _lengthOfString < 1 || !renderer) return;
    Camera* visiting = Camera::getVisitingCamera();
    const bool reuse = visiting && visiting == Camera::getDefaultCamera() && !(flags & FLAGS_TRANSFORM_DIRTY) &&
                       !visiting->isViewProjectionUpdated();
    if (!reuse) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;

    if (!_shadowEnabled &&
        (_currentLabelType == LabelSource::BITMAP_FONT || _currentLabelType == LabelSource::CHAR_MAP)) {
        for (auto& letter : _letters) letter.second->updateTransform();
        TextureAtlas* atlas = _batchNodes[0]->getTextureAtlas();
        _quadCommand.queue(renderer, _globalZOrder, atlas->getTexture()->getName(), getGLProgramState(), _blendFunc,
                           atlas->getQuads(), atlas->getTotalQuads(), transform, flags);
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    const Mat4 drawTransform = transform;
    _customCommand.func = [this, drawTransform]() { drawWithCommand(drawTransform); };
    renderer->addCommand(&_customCommand);
}

void Label::drawAllBatches() {
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
}

void Label::drawWithCommand(const Mat4& transform) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_shadowEnabled) drawShadow(_boldEnabled ? _textColorF : _shadowColor4F);
    program->use();
    program->setUniformsForBuiltins(transform);
    for (auto& letter : _letters) letter.second->updateTransform();
    if (_currentLabelType == LabelSource::TRUETYPE) {
        switch (_currLabelEffect) {
        case LabelEffectType::OUTLINE: {
            program->setUniformLocationWith4fv(_uniformTextColor, &_textColorF.r, 1);
            program->setUniformLocationWith4fv(_uniformEffectColor, &_effectColorF.r, 1);
            drawAllBatches();
            const RgbaFloatColor clear(_effectColorF.r, _effectColorF.g, _effectColorF.b, 0);
            program->setUniformLocationWith4fv(_uniformEffectColor, &clear.r, 1);
            break;
        }
        case LabelEffectType::GLOW:
            program->setUniformLocationWith4fv(_uniformEffectColor, &_effectColorF.r, 1);
            program->setUniformLocationWith4fv(_uniformTextColor, &_textColorF.r, 1);
            break;
        default:
            program->setUniformLocationWith4fv(_uniformTextColor, &_textColorF.r, 1);
            break;
        }
    }
    drawAllBatches();
}

void Label::drawShadow(const RgbaFloatColor& color) {
    GLProgram* program = getGLProgram();
    if (_currentLabelType == LabelSource::TRUETYPE) {
        program->setUniformLocationWith4fv(_uniformTextColor, &color.r, 1);
        if (_currLabelEffect == LabelEffectType::OUTLINE || _currLabelEffect == LabelEffectType::GLOW)
            program->setUniformLocationWith4fv(_uniformEffectColor, &color.r, 1);
        program->setUniformsForBuiltins(_shadowTransform);
        for (auto& letter : _letters) letter.second->updateTransform();
        drawAllBatches();
        return;
    }
    const Rgb8Color savedColor = _realColor;
    const uint8_t savedOpacity = _displayedOpacity;
    _displayedOpacity = saturatedByte(color.a * 255);
    setColor(Rgb8Color(saturatedByte(color.r * 255), saturatedByte(color.g * 255), saturatedByte(color.b * 255)));
    program->setUniformsForBuiltins(_shadowTransform);
    for (auto& letter : _letters) letter.second->updateTransform();
    drawAllBatches();
    _displayedOpacity = savedOpacity;
    setColor(savedColor);
}

void Label::updateShaderProgram() {
    const char* name = nullptr;
    switch (_currLabelEffect) {
    case LabelEffectType::NORMAL:
        if (_useDistanceField)
            name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        else if (_useA8Shader)
            name = GLProgram::SHADER_NAME_LABEL_NORMAL;
        else if (_shadowEnabled)
            name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        else
            name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        break;
    case LabelEffectType::OUTLINE:
        name = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        break;
    case LabelEffectType::GLOW:
        if (_useDistanceField) name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
        break;
    default:
        return;
    }
    if (name) {
        if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(name)) setGLProgramState(state);
    }
    GLProgram* program = getGLProgram();
    if (!program) return;
    if (name && _currLabelEffect != LabelEffectType::NORMAL)
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

void Label::setTextColor(const Rgba8Color& color) {
    if (_currentLabelType == LabelSource::SYSTEM_FONT &&
        (color.r != _textColor.r || color.g != _textColor.g || color.b != _textColor.b || color.a != _textColor.a))
        _contentDirty = true;
    _textColor = color;
    _textColorF = labelFloatColor(color);
}

void Label::enableShadow(const Rgba8Color& shadowColor, const Size& offset, int) {
    _shadowEnabled = true;
    _shadowDirty = true;
    _shadowOffset = offset;
    _shadowColor3B = Rgb8Color(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    const RgbaFloatColor color = labelFloatColor(shadowColor);
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        const FontDefinition definition = systemFontDefinition();
        const bool sameColor = color.r == _shadowColor4F.r && color.g == _shadowColor4F.g &&
                               color.b == _shadowColor4F.b && color.a == _shadowColor4F.a;
        if (_shadowNode && !sameColor) {
            _shadowNode->release();
            _shadowNode = nullptr;
            _shadowColor4F = color;
            createShadowSpriteForSystemFont(definition);
        } else if (_shadowNode) {
            _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
        } else {
            createShadowSpriteForSystemFont(definition);
        }
    }
    _shadowColor4F = color;
    if (_currentLabelType == LabelSource::BITMAP_FONT || _currentLabelType == LabelSource::CHAR_MAP) {
        if (GLProgramState* state =
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR))
            setGLProgramState(state);
    }
}

void Label::enableOutline(const Rgba8Color& outlineColor, int outlineSize) {
    if (outlineSize <= 0 && _currLabelEffect != LabelEffectType::OUTLINE) return;
    if (_currentLabelType == LabelSource::TRUETYPE) {
        _effectColorF = labelFloatColor(outlineColor);
        if (outlineSize > 0 && outlineSize != _ttfConfig.outlineSize) {
            TTFConfig config = _ttfConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else {
        const RgbaFloatColor color = labelFloatColor(outlineColor);
        if (color.r != _effectColorF.r || color.g != _effectColorF.g || color.b != _effectColorF.b ||
            color.a != _effectColorF.a || _outlineSize != outlineSize) {
            _effectColorF = color;
            _currLabelEffect = LabelEffectType::OUTLINE;
            _contentDirty = true;
        }
    }
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const Rgba8Color& glowColor) {
    if (_currentLabelType != LabelSource::TRUETYPE) return;
    if (!_ttfConfig.distanceFieldEnable) {
        TTFConfig config = _ttfConfig;
        config.outlineSize = 0;
        config.distanceFieldEnable = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffectType::GLOW;
    _effectColorF = labelFloatColor(glowColor);
    updateShaderProgram();
}

void Label::enableItalics() { setRotationSkewX(12); }

void Label::enableBold() {
    if (_boldEnabled) return;
    enableShadow(Rgba8Color(255, 255, 255, 255), Size(0.9f, 0), 0);
    if (_currentLabelType != LabelSource::SYSTEM_FONT) {
        _additionalKerning += 1;
        _contentDirty = true;
    }
    _boldEnabled = true;
}

void Label::enableUnderline() {
    if (_underlineNode) return;
    _underlineNode = DrawNode::create(2);
    if (!_underlineNode) return;
    addChild(_underlineNode, 100000);
    _contentDirty = true;
}

void Label::enableStrikethrough() {
    if (_strikethroughEnabled) return;
    enableUnderline();
    _strikethroughEnabled = true;
}

void Label::updateUnderline() {
    DrawNode* lines = _underlineNode;
    lines->clear();
    if (_numberOfLines > 0) {
        const float charHeight = _textDesiredHeight / _numberOfLines;
        lines->setLineWidth(saturatedInt(charHeight / 6));
        for (int i = 0; i < _numberOfLines; ++i) {
            float y = charHeight * (_numberOfLines - 1 - i);
            if (_strikethroughEnabled) y += charHeight * 0.5f;
            const float offset = static_cast<size_t>(i) < _linesOffsetX.size() ? _linesOffsetX[i] : 0.0f;
            const float width = static_cast<size_t>(i) < _linesWidth.size() ? _linesWidth[i] : 0.0f;
            lines->drawLine(Vec2(offset, y), Vec2(width + offset, y), _textColorF);
        }
    } else if (_textSprite) {
        const Size size = _textSprite->getContentSize();
        lines->setLineWidth(saturatedInt(size.height / 6));
        const float y = _strikethroughEnabled ? size.height * 0.5f : 0.0f;
        const Rgb8Color& c = _textSprite->getDisplayedColor();
        lines->drawLine(Vec2(0, y), Vec2(size.width, y), RgbaFloatColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1));
    }
}

void Label::disableEffect() { disableEffect(LabelEffectType::ALL); }

void Label::disableEffect(LabelEffectType effect) {
    switch (effect) {
    case LabelEffectType::NORMAL:
        break;
    case LabelEffectType::OUTLINE:
        if (_currLabelEffect == LabelEffectType::OUTLINE) {
            if (_currentLabelType == LabelSource::TRUETYPE) {
                TTFConfig config = _ttfConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currLabelEffect = LabelEffectType::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffectType::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            if (_shadowNode) _shadowNode->release();
            _shadowNode = nullptr;
            updateShaderProgram();
        }
        break;
    case LabelEffectType::GLOW:
        if (_currLabelEffect == LabelEffectType::GLOW) {
            _currLabelEffect = LabelEffectType::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffectType::ITALICS:
        setRotationSkewX(0);
        break;
    case LabelEffectType::BOLD:
        if (_boldEnabled) {
            _boldEnabled = false;
            _additionalKerning -= 1;
            // The letters move back together: lay them out again.
            _contentDirty = true;
            disableEffect(LabelEffectType::SHADOW);
        }
        break;
    case LabelEffectType::UNDERLINE:
        if (_underlineNode) {
            Node::removeChild(_underlineNode, true);
            _underlineNode = nullptr;
        }
        break;
    case LabelEffectType::STRIKETHROUGH:
        _strikethroughEnabled = false;
        disableEffect(LabelEffectType::UNDERLINE);
        break;
    case LabelEffectType::ALL:
        for (LabelEffectType each :
             {LabelEffectType::SHADOW, LabelEffectType::GLOW, LabelEffectType::OUTLINE, LabelEffectType::ITALICS,
              LabelEffectType::BOLD, LabelEffectType::UNDERLINE, LabelEffectType::STRIKETHROUGH})
            disableEffect(each);
        break;
    }
}

void Label::updateColor() {
    if (_batchNodes.empty()) return;
    Rgba8Color color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        VertexQuad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = isOpacityModifyRGB;
    updateColor();
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode) _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode) _shadowNode->setCameraMask(mask, applyChildren);
}

void Label::updateDisplayedColor(const Rgb8Color& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode) _shadowNode->updateDisplayedColor(_displayedColor);
        if (_underlineNode) _contentDirty = true;
    }
    for (auto& letter : _letters) letter.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    for (auto& letter : _letters) letter.second->updateDisplayedOpacity(_displayedOpacity);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
    _underlineNode = nullptr;
}

void Label::removeChild(Node* child, bool cleanup) {
    for (auto it = _letters.begin(); it != _letters.end(); ++it)
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    if (child == _underlineNode) _underlineNode = nullptr;
    Node::removeChild(child, cleanup);
}

// ---- letter sprites ----

void Label::updateLetterSpriteScale(Sprite* sprite) {
    if (_currentLabelType == LabelSource::BITMAP_FONT && _bmFontSize > 0)
        sprite->setScale(_bmfontScale);
    else
        sprite->setScale(std::fabs(_bmFontSize) < 1.1920929e-7f ? 0.0f : 1.0f);
}

Sprite* Label::getLetter(int letterIndex) {
    if (_systemFontDirty || _currentLabelType == LabelSource::SYSTEM_FONT) return nullptr;
    if (_contentDirty) updateContent();
    if (_textSprite || letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        return nullptr;
    const LetterPlacement& p = _lettersInfo[letterIndex];
    if (!p.drawn) return nullptr;
    auto found = _letters.find(letterIndex);
    if (found != _letters.end() && found->second) return found->second;

    LetterDefinition d;
    _fontAtlas->findLetter(p.code, d);
    const Rect uvRect(d.u, d.v, d.width, d.height);
    LabelLetter* letter = nullptr;
    if (d.width <= 0 || d.height <= 0 || static_cast<size_t>(d.textureIndex) >= _batchNodes.size()) {
        letter = LabelLetter::create();
    } else {
        letter = LabelLetter::createWithTexture(_fontAtlas->textureAt(d.textureIndex), uvRect);
        if (letter) {
            letter->setTextureAtlas(_batchNodes[d.textureIndex]->getTextureAtlas());
            letter->setAtlasIndex(p.quadIndex);
            const size_t line = static_cast<size_t>(p.line);
            const float offsetX = line < _linesOffsetX.size() ? _linesOffsetX[line] : 0.0f;
            letter->setPosition(p.x + uvRect.size.width / 2 + offsetX, p.y - uvRect.size.height / 2 + _letterOffsetY);
            letter->setOpacity(_realOpacity);
        }
    }
    if (!letter) return nullptr;
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

void Label::refreshLetterSprites() {
    for (auto it = _letters.begin(); it != _letters.end();) {
        auto* letter = static_cast<LabelLetter*>(it->second);
        if (it->first >= _lengthOfString) {
            Node::removeChild(letter, true);
            it = _letters.erase(it);
            continue;
        }
        const LetterPlacement& p = _lettersInfo[it->first];
        LetterDefinition d;
        _fontAtlas->findLetter(p.code, d);
        if (static_cast<size_t>(d.textureIndex) < _batchNodes.size()) {
            TextureAtlas* atlas = _batchNodes[d.textureIndex]->getTextureAtlas();
            letter->setTextureAtlas(atlas);
            letter->setTexture(_fontAtlas->textureAt(d.textureIndex));
            if (d.width <= 0 || d.height <= 0) {
                letter->setTextureAtlas(nullptr);
            } else {
                const Rect uvRect(d.u, d.v, d.width, d.height);
                letter->setTextureRect(uvRect, false, uvRect.size);
                letter->setTextureAtlas(atlas);
                letter->setAtlasIndex(p.quadIndex);
                const size_t line = static_cast<size_t>(p.line);
                const float offsetX = line < _linesOffsetX.size() ? _linesOffsetX[line] : 0.0f;
                letter->setPosition(p.x + uvRect.size.width / 2 + offsetX,
                                    p.y - uvRect.size.height / 2 + _letterOffsetY);
            }
        }
        updateLetterSpriteScale(letter);
        ++it;
    }
}

} // namespace talvik2d
