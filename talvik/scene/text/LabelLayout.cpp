// Label: breaking the text into lines, aligning them and the overflow modes.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontFNT.h"
#include "scene/text/Label.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
float labelLayoutScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}
} // namespace

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace == _lineBreakWithoutSpace) return;
    _lineBreakWithoutSpace = breakWithoutSpace;
    _contentDirty = true;
}

void Label::setMaxLineWidth(float maxLineWidth) {
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(float width, float height) {
    if (_overflow == Overflow::RESIZE_HEIGHT) height = 0;
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(width, height);
        _maxLineWidth = width;
        _contentDirty = true;
        if (_overflow == Overflow::SHRINK && _originalFontSize > 0) restoreBaseFontSize();
    }
}

void Label::enableWrap(bool enable) {
    if (enable == _enableWrap || _overflow == Overflow::RESIZE_HEIGHT || _currentLabelType == LabelSource::SYSTEM_FONT)
        return;
    _enableWrap = enable;
    rescaleToBaseFontSize();
    _contentDirty = true;
}

void Label::setOverflow(Overflow overflow) {
    if (_overflow == overflow) return;
    if (_currentLabelType == LabelSource::CHAR_MAP && overflow == Overflow::SHRINK) return;
    if (_currentLabelType == LabelSource::SYSTEM_FONT && (overflow == Overflow::CLAMP || overflow == Overflow::SHRINK))
        return;
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(_labelDimensions.width, 0);
        enableWrap(true);
    }
    _overflow = overflow;
    rescaleToBaseFontSize();
    _contentDirty = true;
}

void Label::setLineHeight(float height) {
    if (_lineHeight == height) return;
    _lineHeight = height;
    _contentDirty = true;
}

float Label::getLineHeight() const { return _textSprite ? 0.0f : _lineHeight * _bmfontScale; }

void Label::setLineSpacing(float height) {
    if (_lineSpacing == height) return;
    _lineSpacing = height;
    _contentDirty = true;
}

void Label::setAdditionalKerning(float space) {
    if (_currentLabelType == LabelSource::SYSTEM_FONT || _additionalKerning == space) return;
    _additionalKerning = space;
    _contentDirty = true;
}

void Label::setBMFontSize(float fontSize) {
    if (_currentLabelType == LabelSource::BITMAP_FONT) {
        setBMFontFilePath(_bmFontPath, Vec2(), fontSize);
        _contentDirty = true;
    }
    _originalFontSize = fontSize;
}

float Label::currentFontSize() const {
    switch (_currentLabelType) {
    case LabelSource::TRUETYPE:
        return _ttfConfig.fontSize;
    case LabelSource::BITMAP_FONT:
        return _bmFontSize;
    case LabelSource::SYSTEM_FONT:
        return _systemFontSize;
    case LabelSource::CHAR_MAP:
        return getLineHeight();
    }
    return 0;
}

bool Label::alignText() {
    if (!_fontAtlas || _utf16Text.empty()) {
        setContentSize(Size(0, 0));
        return true;
    }
    _fontAtlas->prepareLetters(_utf16Text);
    const auto& textures = _fontAtlas->getTextures();
    // Room for the text's letters from the start (up to a bound) spares the batch its growing steps, each a new
    // allocation and upload.
    const ssize_t capacity = std::max<ssize_t>(29, std::min<ssize_t>(static_cast<ssize_t>(_utf16Text.size()), 1024));
    for (size_t index = _batchNodes.size(); index < textures.size(); ++index) {
        Texture2D* texture = _fontAtlas->textureAt(static_cast<int64_t>(index));
        SpriteBatchNode* batch = texture ? SpriteBatchNode::createWithTexture(texture, capacity) : nullptr;
        if (!batch) continue;
        _isOpacityModifyRGB = batch->getTextureAtlas()->getTexture()->hasPremultipliedAlpha();
        _blendFunc = batch->getBlendFunc();
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2(0, 0));
        batch->retain();
        _batchNodes.push_back(batch);
    }
    if (_batchNodes.empty()) return true;
    if (_reusedLetter) _reusedLetter->setBatchNode(_batchNodes[0]);

    _lengthOfString = 0;
    _textDesiredHeight = 0;
    _linesWidth.clear();
    wrapText();
    computeLineOffsets();
    if (_overflow == Overflow::SHRINK && currentFontSize() > 0 && _textDesiredHeight > _contentSize.height)
        shrinkToFit(false);
    // Only a width that shrinks the text needs the quads to know its final size.
    if (_measuringOnly && !(_labelWidth > 0 && _overflow == Overflow::SHRINK)) {
        for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
        return true;
    }
    if (!buildLetterQuads()) {
        shrinkToFit(true);
        return false;
    }
    refreshLetterSprites();
    updateColor();
    return true;
}

int Label::tokenLength(const std::u16string& text, int start, int length, bool byWord) const {
    if (!byWord) return 1;
    const char16_t first = text[start];
    if (StringUtils::isCJKUnicode(first) || StringUtils::isUnicodeSpace(first) || first == u'\n') return 1;
    int len = 0;
    for (int i = start; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'\n' || StringUtils::isUnicodeSpace(c) || StringUtils::isCJKUnicode(c)) break;
        ++len;
    }
    return len;
}

void Label::recordLetter(int index, char16_t code, bool drawn, float x, float y, int line) {
    if (static_cast<size_t>(index) >= _lettersInfo.size()) _lettersInfo.resize(index + 1);
    LetterPlacement& p = _lettersInfo[index];
    p.line = line;
    p.code = code;
    p.drawn = drawn;
    p.x = x;
    p.y = y;
}

void Label::recordPlaceholder(int index, char16_t code) {
    if (static_cast<size_t>(index) >= _lettersInfo.size()) _lettersInfo.resize(index + 1);
    _lettersInfo[index].code = code;
    _lettersInfo[index].drawn = false;
}

void Label::wrapLines(bool byWord) {
    const int textLen = getStringLength();
    int line = 0;
    float nextTokenX = 0, nextTokenY = 0;
    float longestLine = 0, letterRight = 0;
    const float csf = labelLayoutScaleFactor();
    const float spacing = _lineSpacing * csf;
    float highestY = 0, lowestY = 0;
    bool nextChangeSize = true;
    _bmfontScale = 1;
    if (_currentLabelType == LabelSource::BITMAP_FONT) {
        auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
        // A description of size 0 cannot be scaled against.
        if (font && font->descriptionFontSize() != 0) _bmfontScale = _bmFontSize * csf / font->descriptionFontSize();
    }
    const float scale = _bmfontScale;

    LetterDefinition d;
    int index = 0;
    while (index < textLen) {
        const char16_t code = _utf16Text[index];
        if (code == u'\n') {
            _linesWidth.push_back(letterRight);
            letterRight = 0;
            line += 1;
            nextTokenX = 0;
            nextTokenY -= _lineHeight * scale + spacing;
            recordPlaceholder(index, code);
            index += 1;
            continue;
        }
        const int tokenLen = tokenLength(_utf16Text, index, textLen, byWord);
        float tokenHighestY = highestY, tokenLowestY = lowestY, tokenRight = letterRight, nextLetterX = nextTokenX;
        bool newLine = false;
        for (int letterIndex = index; letterIndex < index + tokenLen; ++letterIndex) {
            const char16_t c = _utf16Text[letterIndex];
            if (c == u'\r') {
                recordPlaceholder(letterIndex, c);
                continue;
            }
            if (c == u'\b') {
                nextChangeSize = false;
                recordPlaceholder(letterIndex, c);
                continue;
            }
            if (!_fontAtlas->findLetter(c, d)) {
                recordPlaceholder(letterIndex, c);
                continue;
            }
            const float letterX = (nextLetterX + d.offsetX * scale) / csf;
            if (_enableWrap && _maxLineWidth > 0 && nextTokenX > 0 && letterX + d.width * scale > _maxLineWidth &&
                !StringUtils::isUnicodeSpace(c) && nextChangeSize) {
                _linesWidth.push_back(tokenRight);
                letterRight = 0;
                line += 1;
                nextTokenX = 0;
                nextTokenY -= _lineHeight * scale + spacing;
                newLine = true;
                break;
            }
            const float letterY = (nextTokenY - d.offsetY * scale) / csf;
            recordLetter(letterIndex, c, d.valid, letterX, letterY, line);
            if (nextChangeSize) {
                if (_horizontalKernings && letterIndex < textLen - 1)
                    nextLetterX += static_cast<float>(_horizontalKernings[letterIndex + 1]);
                nextLetterX += d.advanceX * scale + _additionalKerning;
                letterRight = letterX + d.width * scale;
            }
            nextChangeSize = true;
            tokenHighestY = std::max(tokenHighestY, letterY);
            tokenLowestY = std::min(tokenLowestY, letterY - d.height * scale);
        }
        if (newLine) continue;
        nextTokenX = nextLetterX;
        highestY = std::max(highestY, tokenHighestY);
        lowestY = std::min(lowestY, tokenLowestY);
        longestLine = std::max(longestLine, letterRight);
        index += tokenLen;
    }
    _linesWidth.push_back(letterRight);
    _lastLineAdvance = nextTokenX / csf;
    _numberOfLines = line + 1;
    _textDesiredHeight = _numberOfLines * _lineHeight * scale / csf;
    if (_numberOfLines > 1) _textDesiredHeight += (_numberOfLines - 1) * _lineSpacing;

    Size content(_labelWidth, _labelHeight);
    if (_labelWidth <= 0) content.width = longestLine;
    if (_labelHeight <= 0) content.height = _textDesiredHeight;
    setContentSize(content);

    _tailoredTopY = content.height;
    _tailoredBottomY = 0;
    if (highestY > 0) _tailoredTopY = content.height + highestY;
    if (lowestY < -_textDesiredHeight) _tailoredBottomY = _textDesiredHeight + lowestY;
}

void Label::computeLineOffsets() {
    _linesOffsetX.assign(_numberOfLines, 0.0f);
    if (_hAlignment != TextHAlignment::LEFT) {
        _linesOffsetX.clear();
        for (float width : _linesWidth) {
            const float free = _contentSize.width - width;
            _linesOffsetX.push_back(_hAlignment == TextHAlignment::CENTER ? free / 2 : free);
        }
    }
    switch (_vAlignment) {
    case TextVAlignment::TOP:
        _letterOffsetY = _contentSize.height;
        break;
    case TextVAlignment::CENTER:
        _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    }
}

bool Label::buildLetterQuads() {
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
    LetterDefinition d;
    int64_t notDrawn = 0;
    for (int i = 0; i < _lengthOfString && i < static_cast<int>(_lettersInfo.size()); ++i) {
        LetterPlacement& p = _lettersInfo[i];
        if (!p.drawn) continue;
        _fontAtlas->findLetter(p.code, d);
        _reusedRect = Rect(d.u, d.v, d.width, d.height);
        float py = p.y + _letterOffsetY;
        if (_labelHeight > 0) {
            if (py > _tailoredTopY) {
                const float excess = py - _tailoredTopY;
                _reusedRect.origin.y += excess;
                _reusedRect.size.height -= excess;
                py = _tailoredTopY;
            }
            if (py - d.height * _bmfontScale < _tailoredBottomY)
                _reusedRect.size.height = py < _tailoredBottomY ? 0 : py - _tailoredBottomY;
        }
        const size_t line = static_cast<size_t>(p.line);
        const float offsetX = line < _linesOffsetX.size() ? _linesOffsetX[line] : 0.0f;
        if (_labelWidth > 0 && (_overflow == Overflow::CLAMP || _overflow == Overflow::SHRINK)) {
            const float px = p.x + d.width / 2 * _bmfontScale + offsetX;
            const float lineWidth = line < _linesWidth.size() ? _linesWidth[line] : 0.0f;
            bool clamped = px > _contentSize.width || px < 0;
            if (_enableWrap) clamped = clamped && lineWidth > _contentSize.width;
            if (clamped) {
                if (_overflow == Overflow::SHRINK && _contentSize.width > d.width) return false;
                _reusedRect.size.width = 0;
            }
        }
        if (_reusedRect.size.height > 0 && _reusedRect.size.width > 0 && _reusedLetter &&
            static_cast<size_t>(d.textureIndex) < _batchNodes.size()) {
            SpriteBatchNode* batch = _batchNodes[d.textureIndex];
            // A page's atlas holds so many letters; the rest are left out (and logged once).
            if (batch->getTextureAtlas()->getTotalQuads() >= limits::ATLAS_QUADS) {
                ++notDrawn;
                p.quadIndex = -1;
                continue;
            }
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(p.x + offsetX, py);
            p.quadIndex = static_cast<int32_t>(batch->getTextureAtlas()->getTotalQuads());
            updateLetterSpriteScale(_reusedLetter);
            batch->insertQuadFromSprite(_reusedLetter, p.quadIndex);
        }
    }
    if (notDrawn > 0)
        log("Label: %lld letters past the %lld quads of an atlas not drawn", static_cast<long long>(notDrawn),
            static_cast<long long>(limits::ATLAS_QUADS));
    return true;
}

bool Label::textStillTooWide() const {
    if (_labelWidth <= 0) return false;
    LetterDefinition d;
    for (int i = 0; i < _lengthOfString && i < static_cast<int>(_lettersInfo.size()); ++i) {
        const LetterPlacement& p = _lettersInfo[i];
        if (!p.drawn) continue;
        _fontAtlas->findLetter(p.code, d);
        const float px = p.x + d.width * 0.5f * _bmfontScale;
        const size_t line = static_cast<size_t>(p.line);
        const float lineWidth = line < _linesWidth.size() ? _linesWidth[line] : 0.0f;
        if (px > _contentSize.width && (!_enableWrap || lineWidth > _contentSize.width)) return true;
    }
    return false;
}

void Label::shrinkToFit(bool horizontal) {
    const float fontSize = currentFontSize();
    auto tooBig = [&]() { return horizontal ? textStillTooWide() : _textDesiredHeight > _contentSize.height; };
    // Works on copies of the letter definitions: each try scales a fresh copy of the saved ones.
    std::unordered_map<char16_t, LetterDefinition> saved;
    for (const std::u16string::value_type c : _utf16Text) {
        LetterDefinition d;
        if (_fontAtlas->findLetter(c, d)) saved[c] = d;
    }
    const float savedLineHeight = _lineHeight;
    int i = 0;
    bool shrunk = false;
    auto restore = [&]() {
        for (const auto& entry : saved) _fontAtlas->putLetter(entry.first, entry.second);
    };
    while (tooBig()) {
        ++i;
        shrunk = true;
        if (fontSize - i <= 0) break;
        const float scale = (fontSize - i) / fontSize;
        restore();
        for (const auto& entry : saved) {
            LetterDefinition d = entry.second;
            d.width *= scale;
            d.height *= scale;
            d.offsetX *= scale;
            d.offsetY *= scale;
            d.advanceX = saturated<int32_t>(static_cast<float>(d.advanceX) * scale);
            _fontAtlas->putLetter(entry.first, d);
        }
        _lineHeight = savedLineHeight * scale;
        _linesWidth.clear();
        wrapText();
        computeLineOffsets();
    }
    _lineHeight = savedLineHeight;
    restore();
    if (shrunk && fontSize - i >= 0) applyShrinkFontSize(fontSize - i);
}

bool Label::setFontSizeOfSource(float fontSize) {
    switch (_currentLabelType) {
    case LabelSource::TRUETYPE: {
        TTFConfig config = _ttfConfig;
        config.fontSize = fontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelSource::BITMAP_FONT:
        setBMFontFilePath(_bmFontPath, Vec2(), fontSize);
        _contentDirty = true;
        break;
    case LabelSource::SYSTEM_FONT:
        setSystemFontSize(fontSize);
        break;
    case LabelSource::CHAR_MAP:
        return false;
    }
    return true;
}

void Label::applyShrinkFontSize(float fontSize) {
    if (_currentLabelType == LabelSource::BITMAP_FONT && std::fabs(fontSize) < 1.1920929e-7f) {
        // A size of 0 cannot be drawn: the smallest step, without laying out again.
        setFontSizeOfSource(0.1f);
        return;
    }
    setFontSizeOfSource(fontSize);
    updateContent();
}

void Label::restoreBaseFontSize() { setFontSizeOfSource(_originalFontSize); }

void Label::rescaleToBaseFontSize() {
    if (_originalFontSize - currentFontSize() >= 1) applyShrinkFontSize(_originalFontSize);
}

} // namespace talvik2d
