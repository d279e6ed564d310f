#include "widgets/ScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "runtime/ScriptEngineProtocol.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/UIHelper.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace ui {

namespace {

// White, 12 x 6, palette with transparency: the upper half of a soft-edged disc 12 pixels across.
const char* const kHalfCircleImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAMAAADAMI+zAAAAGFBMVEX///////////////////////////////8pK8DIAAAACHRSTlMACHDL+xjT/"
    "9Wq0vIAAAAtSURBVHjaTchBDgAgDAJBCm35/49tjFHnxAIgqEwxMKq9dc1/9lSAvgi9EPxZMkYBhadPxJ8AAAAASUVORK5CYII=";
// White, 12 x 1, opaque.
const char* const kBodyImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAIAAABlidhuAAAADElEQVR42mP4TwQAAJepI90m8+1jAAAAAElFTkSuQmCC";

const Rgb8Color kDefaultColor(52, 65, 87);
// How much faster than the content the bar shrinks while the content is pulled past an end.
constexpr float kOutOfBoundaryLengthFactor = 20.0f;

} // namespace

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _scrollView(parent), _direction(direction) {
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    if (_scrollView) _scrollView->_linkedBars.push_back(this);
}

ScrollViewBar::~ScrollViewBar() {
    if (!_scrollView) return;
    auto& bars = _scrollView->_linkedBars;
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction) {
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

bool ScrollViewBar::init() {
    if (!ProtectedNode::init()) return false;
    _upperHalfCircle = helper::spriteFromBase64Png(kHalfCircleImage);
    _body = helper::spriteFromBase64Png(kBodyImage);
    if (!_upperHalfCircle || !_body) return false;
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);
    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                                 _upperHalfCircle->isTextureRectRotated());
    if (!_lowerHalfCircle) return false;
    _lowerHalfCircle->setScaleY(-1);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);
    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);
    setColor(kDefaultColor);
    onScrolled(Vec2());
    showOpacity(0);
    _autoHideRemainingTime = 0;
    if (_direction == ScrollView::Direction::HORIZONTAL) setRotation(90);
    return true;
}

void ScrollViewBar::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    ProtectedNode::onEnter();
    scheduleUpdate();
}

void ScrollViewBar::setPositionFromCorner(const Vec2& position) {
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginFromBoundary = position.x;
        _marginForLength = position.y;
    } else {
        _marginForLength = position.x;
        _marginFromBoundary = position.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const {
    if (_direction == ScrollView::Direction::VERTICAL) return Vec2(_marginFromBoundary, _marginForLength);
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width) {
    if (!_body) return;
    const float contentWidth = _body->getContentSize().width;
    if (!(contentWidth > 0)) return;
    const float scale = width / contentWidth;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const { return _body ? _body->getBoundingBox().size.width : 0.0f; }

void ScrollViewBar::setAutoHideEnabled(bool enabled) {
    _autoHideEnabled = enabled;
    showOpacity(!_autoHideEnabled && !_touching && _autoHideRemainingTime <= 0 ? _opacity : 0);
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary) {
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        showOpacity(_opacity);
    }
    // A bar whose view has died shows nothing new.
    if (!_scrollView || !_body) return;
    Layout* inner = _scrollView->getInnerContainer();
    if (!inner) return;
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const float innerMeasure = horizontal ? inner->getContentSize().width : inner->getContentSize().height;
    const float viewMeasure = horizontal ? _scrollView->getContentSize().width : _scrollView->getContentSize().height;
    const float outValue = horizontal ? outOfBoundary.x : outOfBoundary.y;
    const float innerPosition = horizontal ? -inner->getPositionX() : -inner->getPositionY();

    float denominator = innerMeasure;
    if (outValue != 0) denominator += std::fabs(outValue) * kOutOfBoundaryLengthFactor;
    // An empty view and content: no bar rather than a division by zero.
    const float length =
        denominator != 0 ? viewMeasure / denominator * std::fabs(viewMeasure - 2 * _marginForLength) : 0.0f;

    float d = innerMeasure - viewMeasure;
    if (outValue != 0) d += std::fabs(outValue);
    float ratio = 0;
    if (d != 0) ratio = std::min(1.0f, std::max(0.0f, innerPosition / d));
    const float along = ratio * (viewMeasure - length - 2 * _marginForLength) + _marginForLength;

    const float bodyHeight = _body->getTextureRect().size.height;
    if (bodyHeight > 0) _body->setScaleY(length / bodyHeight);
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
    if (horizontal)
        setPosition(Vec2(along, _marginFromBoundary));
    else
        setPosition(Vec2(_scrollView->getContentSize().width - _marginFromBoundary, along));
}

void ScrollViewBar::onTouchBegan() {
    if (_autoHideEnabled) _touching = true;
}

void ScrollViewBar::onTouchEnded() {
    if (!_autoHideEnabled) return;
    _touching = false;
    if (_autoHideRemainingTime > 0) _autoHideRemainingTime = _autoHideTime;
}

void ScrollViewBar::update(float deltaTime) {
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0 || _touching) return;
    _autoHideRemainingTime -= deltaTime;
    if (_autoHideRemainingTime <= _autoHideTime) {
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        const float shown = _autoHideTime > 0 ? _autoHideRemainingTime / _autoHideTime * _opacity : 0.0f;
        showOpacity(static_cast<uint8_t>(saturatedInt(shown)));
    }
}

} // namespace ui
} // namespace talvik2d
