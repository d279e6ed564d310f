#include "widgets/Slider.h"

#include <cmath>
#include <new>

#include "runtime/Touch.h"
#include "scene/graph/Sprite.h"
#include "widgets/Helper.h"
#include "widgets/RetainGuard.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/TextureLoading.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace ui {

namespace {

void loadBar(const Slider* slider, Scale9Sprite* renderer, const std::string& name, Widget::TextureResType texType) {
    if (name.empty()) {
        renderer->resetRender();
        return;
    }
    loadRendererTexture(slider, renderer, name, texType);
}

void loadBall(const Slider* slider, Sprite* sprite, const std::string& name, Widget::TextureResType texType) {
    if (name.empty()) {
        sprite->init();
        return;
    }
    loadSpriteTexture(slider, sprite, name, texType);
}

// The shown width of an image cut to a ratio, keeping its origin.
void cutToRatio(Scale9Sprite* renderer, const Size& textureSize, float ratio) {
    Sprite* sprite = renderer->getSprite();
    if (!sprite) return;
    Rect rect = sprite->getTextureRect();
    rect.size.width = textureSize.width * ratio;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

} // namespace

Slider::Slider() { setTouchEnabled(true); }

Slider* Slider::create() {
    auto* slider = new (std::nothrow) Slider();
    if (slider && slider->init()) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType) {
    Slider* slider = create();
    if (!slider) return nullptr;
    WidgetLoadReport report(slider);
    slider->loadBarTexture(barTextureName, resType);
    slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
    return slider;
}

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, -2, -1);
    addProtectedChild(_progressBarRenderer, -2, -1);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);

    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, -1, -1);
}

// ---- images ----

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType) {
    _textureFile = fileName;
    _barTexType = resType;
    loadBar(this, _barRenderer, fileName, resType);
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _barRenderer->getContentSize();
    applyBarTextureToSlider();
}

void Slider::applyBarTextureToSlider() {
    reapplyColorAndOpacity();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    fitContentSizeToTexture(_barRenderer->getContentSize());
    _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType) {
    _progressBarTextureFile = fileName;
    _progressBarTexType = resType;
    loadBar(this, _progressBarRenderer, fileName, resType);
    applyProgressBarTexture();
}

void Slider::applyProgressBarTexture() {
    reapplyColorAndOpacity();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType) {
    WidgetLoadReport report(this);
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType) {
    _slidBallNormalTextureFile = normal;
    _ballNTexType = resType;
    loadBall(this, _slidBallNormalRenderer, normal, resType);
    reapplyColorAndOpacity();
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType) {
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = resType;
    _isSliderBallPressedTextureLoaded = !pressed.empty();
    loadBall(this, _slidBallPressedRenderer, pressed, resType);
    reapplyColorAndOpacity();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType) {
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = resType;
    _isSliderBallDisabledTexturedLoaded = !disabled.empty();
    loadBall(this, _slidBallDisabledRenderer, disabled, resType);
    reapplyColorAndOpacity();
}

ResourceData Slider::getBackFile() const { return ResourceData(static_cast<int>(_barTexType), _textureFile, ""); }
ResourceData Slider::getProgressBarFile() const {
    return ResourceData(static_cast<int>(_progressBarTexType), _progressBarTextureFile, "");
}
ResourceData Slider::getBallNormalFile() const {
    return ResourceData(static_cast<int>(_ballNTexType), _slidBallNormalTextureFile, "");
}
ResourceData Slider::getBallPressedFile() const {
    return ResourceData(static_cast<int>(_ballPTexType), _slidBallPressedTextureFile, "");
}
ResourceData Slider::getBallDisabledFile() const {
    return ResourceData(static_cast<int>(_ballDTexType), _slidBallDisabledTextureFile, "");
}

// ---- value ----

void Slider::setPercent(int percent) {
    if (percent > _maxPercent) percent = _maxPercent;
    if (percent < 0) percent = 0;
    _percent = percent;
    // A maximum of 0 (or below) has no scale to place the ball on: it sits at the start.
    const float ratio = _maxPercent > 0 ? static_cast<float>(static_cast<double>(_percent) / _maxPercent) : 0.0f;
    const float distance = _barLength * ratio;
    _slidBallRenderer->setPosition(Vec2(distance, _contentSize.height / 2));
    if (_scale9Enabled)
        _progressBarRenderer->setPreferredSize(Size(distance, _contentSize.height));
    else
        cutToRatio(_progressBarRenderer, _progressBarTextureSize, ratio);
}

float Slider::getPercentWithBallPos(const Vec2& pt) const {
    Vec3 p;
    Widget::hitTest(pt, _hitCamera, &p);
    // A bar of length 0 has no positions along it.
    if (_barLength <= 0) return 0.0f;
    return p.x / _barLength * static_cast<float>(_maxPercent);
}

int Slider::percentAt(const Vec2& pt) const {
    const float percent = getPercentWithBallPos(pt);
    if (!(percent == percent)) return 0;
    if (percent >= 2147483647.0f) return 2147483647;
    if (percent <= -2147483648.0f) return -2147483647 - 1;
    return saturatedInt(percent);
}

// ---- touch ----

bool Slider::hitTest(const Vec2& pt, const Camera* camera, Vec3* /*p*/) const {
    const Size& ballSize = _slidBallNormalRenderer->getContentSize();
    if (isScreenPointInRect(pt, camera, _slidBallNormalRenderer->getWorldToNodeTransform(),
                            Rect(0, 0, ballSize.width, ballSize.height), nullptr))
        return true;
    const Size& barSize = _barRenderer->getContentSize();
    return isScreenPointInRect(pt, camera, _barRenderer->getWorldToNodeTransform(),
                               Rect(0, 0, barSize.width, barSize.height), nullptr);
}

bool Slider::onTouchBegan(Touch* touch, Event* unusedEvent) {
    RetainGuard keep(this);
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    if (_touchHit) {
        setPercent(percentAt(_touchBeganPosition));
        dispatchSliderEvent(EventType::BALL_DOWN);
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event* /*unusedEvent*/) {
    RetainGuard keep(this);
    _touchMovePosition = touch->getLocation();
    setPercent(percentAt(_touchMovePosition));
    dispatchSliderEvent(EventType::PERCENT_CHANGED);
}

void Slider::onTouchEnded(Touch* touch, Event* unusedEvent) {
    RetainGuard keep(this);
    Widget::onTouchEnded(touch, unusedEvent);
    dispatchSliderEvent(EventType::PERCENT_CHANGED);
    dispatchSliderEvent(EventType::BALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* unusedEvent) {
    RetainGuard keep(this);
    Widget::onTouchCancelled(touch, unusedEvent);
    dispatchSliderEvent(EventType::BALL_CANCEL);
}

void Slider::dispatchSliderEvent(EventType type) {
    RetainGuard keep(this);
    if (_sliderEventCallback) _sliderEventCallback(this, type);
    if (_editorEventCallback) _editorEventCallback(this, 0);
}

// ---- looks ----

void Slider::onPressStateChangedToNormal() {
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallNormalRenderer->setGLProgramState(normalProgramState());
    _slidBallNormalRenderer->setScale(1.0f);
}

void Slider::onPressStateChangedToPressed() {
    _slidBallNormalRenderer->setGLProgramState(normalProgramState());
    if (_isSliderBallPressedTextureLoaded) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    } else {
        _slidBallNormalRenderer->setScale(1.0f + _zoomScale);
    }
}

void Slider::onPressStateChangedToDisabled() {
    if (_isSliderBallDisabledTexturedLoaded) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    } else {
        _slidBallNormalRenderer->setGLProgramState(grayProgramState());
        _slidBallNormalRenderer->setVisible(true);
    }
    _slidBallNormalRenderer->setScale(1.0f);
    _slidBallPressedRenderer->setVisible(false);
}

// ---- nine-slice and fitting ----

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    applyNineSliceSizeModel(enabled, _prevIgnoreSize);
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (_scale9Enabled) _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* Slider::getVirtualRenderer() { return _barRenderer; }

Size Slider::getVirtualRendererSize() const { return _barRenderer ? _barRenderer->getContentSize() : Size(); }

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        fitSliderBar();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        fitProgressBar();
        _progressBarRendererDirty = false;
    }
}

void Slider::fitSliderBar() {
    if (_unifySizeEnabled) {
        _barLength = _contentSize.width;
        _barRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
        _barLength = _contentSize.width;
    } else {
        _barLength = _contentSize.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(_contentSize);
            _barRenderer->setScale(1.0f);
        } else if (_barTextureSize.width <= 0 || _barTextureSize.height <= 0) {
            _barRenderer->setScale(1.0f);
        } else {
            _barRenderer->setScaleX(_contentSize.width / _barTextureSize.width);
            _barRenderer->setScaleY(_contentSize.height / _barTextureSize.height);
        }
    }
    _barRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    setPercent(_percent);
}

void Slider::fitProgressBar() {
    auto stretch = [this]() {
        if (_progressBarTextureSize.width <= 0 || _progressBarTextureSize.height <= 0) {
            _progressBarRenderer->setScale(1.0f);
            return false;
        }
        _progressBarRenderer->setScaleX(_contentSize.width / _progressBarTextureSize.width);
        _progressBarRenderer->setScaleY(_contentSize.height / _progressBarTextureSize.height);
        return true;
    };
    if (_unifySizeEnabled) {
        _progressBarRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        if (!_scale9Enabled && !stretch()) return;
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(_contentSize);
        _progressBarRenderer->setScale(1.0f);
    } else if (!stretch()) {
        return;
    }
    _progressBarRenderer->setPosition(Vec2(0.0f, _contentSize.height / 2));
    setPercent(_percent);
}

// ---- clone ----

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    if (Sprite* sprite = model->_barRenderer->getSprite()) {
        _barRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        applyBarTextureToSlider();
    }
    if (Sprite* sprite = model->_progressBarRenderer->getSprite()) {
        _progressBarRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        applyProgressBarTexture();
    }
    struct Ball {
        Sprite* from;
        Sprite* to;
    } balls[] = {{model->_slidBallNormalRenderer, _slidBallNormalRenderer},
                 {model->_slidBallPressedRenderer, _slidBallPressedRenderer},
                 {model->_slidBallDisabledRenderer, _slidBallDisabledRenderer}};
    for (const Ball& ball : balls) {
        if (SpriteFrame* frame = ball.from->getSpriteFrame()) ball.to->setSpriteFrame(frame);
        reapplyColorAndOpacity();
    }
    setPercent(model->_percent);
    _maxPercent = model->_maxPercent;
    _isSliderBallPressedTextureLoaded = model->_isSliderBallPressedTextureLoaded;
    _isSliderBallDisabledTexturedLoaded = model->_isSliderBallDisabledTexturedLoaded;
    _sliderEventCallback = model->_sliderEventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

} // namespace ui
} // namespace talvik2d
