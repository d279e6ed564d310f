#include "widgets/LoadingBar.h"

#include <new>

#include "scene/graph/Sprite.h"
#include "widgets/Helper.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/TextureLoading.h"

namespace talvik2d {
namespace ui {

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
    LoadingBar* bar = create();
    if (!bar) return nullptr;
    bar->loadTexture(textureName, texType);
    bar->setPercent(percentage);
    return bar;
}

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) return;
    _direction = direction;
    switch (direction) {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(Vec2(0.0f, _contentSize.height / 2));
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height / 2));
        break;
    }
    flipBarImage();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (texture.empty()) return;
    _textureFile = texture;
    _renderBarTexType = texType;
    loadRendererTexture(this, _barRenderer, texture, texType);
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _barRenderer->getContentSize();
    applyBarTexture();
}

void LoadingBar::applyBarTexture() {
    _barRendererTextureSize = _barRenderer->getContentSize();
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        break;
    }
    flipBarImage();
    _barRenderer->setCapInsets(_capInsets);
    reapplyColorAndOpacity();
    fitBarRenderer();
    fitContentSizeToTexture(_barRendererTextureSize);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::flipBarImage() {
    if (_scale9Enabled) return;
    if (Sprite* sprite = _barRenderer->getSprite()) sprite->setFlippedX(_direction != Direction::LEFT);
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    applyNineSliceSizeModel(enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::setPercent(float percent) {
    if (percent != percent) return; // NaN
    if (percent > 100) percent = 100;
    if (percent <= 0) percent = 0;
    if (_percent == percent) return;
    _percent = percent;
    if (_totalLength <= 0) return;
    updateProgressBar();
}

void LoadingBar::setNineSliceWidth() {
    _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
}

void LoadingBar::updateProgressBar() {
    if (_scale9Enabled) {
        setNineSliceWidth();
        return;
    }
    Sprite* sprite = _barRenderer->getSprite();
    if (!sprite) return;
    Rect rect = sprite->getTextureRect();
    rect.size.width = _barRendererTextureSize.width * (_percent / 100.0f);
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

void LoadingBar::fitBarRenderer() {
    if (_unifySizeEnabled) {
        _totalLength = _contentSize.width;
        setPercent(_percent);
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            setNineSliceWidth();
            _barRenderer->setScale(1.0f);
        } else {
            const Size& textureSize = _barRendererTextureSize;
            if (textureSize.width <= 0 || textureSize.height <= 0) {
                _barRenderer->setScale(1.0f);
                return;
            }
            _barRenderer->setScaleX(_contentSize.width / textureSize.width);
            _barRenderer->setScaleY(_contentSize.height / textureSize.height);
        }
    }
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setPosition(Vec2(0.0f, _contentSize.height / 2));
        break;
    case Direction::RIGHT:
        _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height / 2));
        break;
    }
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

ResourceData LoadingBar::getRenderFile() const {
    return ResourceData(static_cast<int>(_renderBarTexType), _textureFile, "");
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (!_barRendererAdaptDirty) return;
    fitBarRenderer();
    _barRendererAdaptDirty = false;
}

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    if (Sprite* sprite = model->_barRenderer->getSprite()) {
        _barRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        applyBarTexture();
    }
    setCapInsets(model->_capInsets);
    setPercent(model->_percent);
    setDirection(model->_direction);
}

} // namespace ui
} // namespace talvik2d
