#include "widgets/AbstractCheckButton.h"

#include "scene/graph/Sprite.h"
#include "widgets/TextureLoading.h"

namespace talvik2d {
namespace ui {

namespace {} // namespace

AbstractCheckButton::AbstractCheckButton() { setTouchEnabled(true); }

bool AbstractCheckButton::init() {
    if (!Widget::init()) return false;
    if (_isSelected) {
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
    }
    return true;
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType) {
    if (!AbstractCheckButton::init()) return false;
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void AbstractCheckButton::initRenderer() {
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    addProtectedChild(_backGroundBoxRenderer, -1, -1);
    addProtectedChild(_backGroundSelectedBoxRenderer, -1, -1);
    addProtectedChild(_frontCrossRenderer, -1, -1);
    addProtectedChild(_backGroundBoxDisabledRenderer, -1, -1);
    addProtectedChild(_frontCrossDisabledRenderer, -1, -1);
}

void AbstractCheckButton::loadTextures(const std::string& background, const std::string& backgroundSelected,
                                       const std::string& cross, const std::string& backgroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType) {
    WidgetLoadReport report(this);
    loadTextureBackGround(background, texType);
    loadTextureBackGroundSelected(backgroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backgroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void AbstractCheckButton::loadTextureBackGround(const std::string& background, TextureResType texType) {
    _backGroundFileName = background;
    _backGroundTexType = texType;
    loadSpriteTexture(this, _backGroundBoxRenderer, background, texType);
    reapplyColorAndOpacity();
    fitContentSizeToTexture(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& backgroundSelected, TextureResType texType) {
    _backGroundSelectedFileName = backgroundSelected;
    _backGroundSelectedTexType = texType;
    _isBackgroundSelectedTextureLoaded = !backgroundSelected.empty();
    loadSpriteTexture(this, _backGroundSelectedBoxRenderer, backgroundSelected, texType);
    reapplyColorAndOpacity();
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCross(const std::string& cross, TextureResType texType) {
    _frontCrossFileName = cross;
    _frontCrossTexType = texType;
    loadSpriteTexture(this, _frontCrossRenderer, cross, texType);
    reapplyColorAndOpacity();
    _frontCrossRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& backgroundDisabled, TextureResType texType) {
    _backGroundDisabledFileName = backgroundDisabled;
    _backGroundDisabledTexType = texType;
    _isBackgroundDisabledTextureLoaded = !backgroundDisabled.empty();
    loadSpriteTexture(this, _backGroundBoxDisabledRenderer, backgroundDisabled, texType);
    reapplyColorAndOpacity();
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureResType texType) {
    _frontCrossDisabledFileName = frontCrossDisabled;
    _frontCrossDisabledTexType = texType;
    _isFrontCrossDisabledTextureLoaded = !frontCrossDisabled.empty();
    loadSpriteTexture(this, _frontCrossDisabledRenderer, frontCrossDisabled, texType);
    reapplyColorAndOpacity();
    _frontCrossDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::setSelected(bool selected) {
    if (selected == _isSelected) return;
    _isSelected = selected;
    _frontCrossRenderer->setVisible(selected);
}

ResourceData AbstractCheckButton::getBackNormalFile() const {
    return ResourceData(static_cast<int>(_backGroundTexType), _backGroundFileName, "");
}
ResourceData AbstractCheckButton::getBackPressedFile() const {
    return ResourceData(static_cast<int>(_backGroundSelectedTexType), _backGroundSelectedFileName, "");
}
ResourceData AbstractCheckButton::getBackDisabledFile() const {
    return ResourceData(static_cast<int>(_backGroundDisabledTexType), _backGroundDisabledFileName, "");
}
ResourceData AbstractCheckButton::getCrossNormalFile() const {
    return ResourceData(static_cast<int>(_frontCrossTexType), _frontCrossFileName, "");
}
ResourceData AbstractCheckButton::getCrossDisabledFile() const {
    return ResourceData(static_cast<int>(_frontCrossDisabledTexType), _frontCrossDisabledFileName, "");
}

Node* AbstractCheckButton::getVirtualRenderer() { return _backGroundBoxRenderer; }

Size AbstractCheckButton::getVirtualRendererSize() const {
    return _backGroundBoxRenderer ? _backGroundBoxRenderer->getContentSize() : Size();
}

void AbstractCheckButton::scaleBackgroundAndCross(float sx, float sy) {
    _backGroundBoxRenderer->setScaleX(sx);
    _backGroundBoxRenderer->setScaleY(sy);
    _frontCrossRenderer->setScaleX(sx);
    _frontCrossRenderer->setScaleY(sy);
}

void AbstractCheckButton::onPressStateChangedToNormal() {
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    _backGroundBoxRenderer->setGLProgramState(normalProgramState());
    _frontCrossRenderer->setGLProgramState(normalProgramState());
    scaleBackgroundAndCross(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected) {
        _frontCrossRenderer->setVisible(true);
        _frontCrossRendererAdaptDirty = true;
    }
}

void AbstractCheckButton::onPressStateChangedToPressed() {
    _backGroundBoxRenderer->setGLProgramState(normalProgramState());
    _frontCrossRenderer->setGLProgramState(normalProgramState());
    if (_isBackgroundSelectedTextureLoaded) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
    } else {
        scaleBackgroundAndCross(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    }
}

void AbstractCheckButton::onPressStateChangedToDisabled() {
    if (_isBackgroundDisabledTextureLoaded && _isFrontCrossDisabledTextureLoaded) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    } else {
        _backGroundBoxRenderer->setGLProgramState(grayProgramState());
        _frontCrossRenderer->setGLProgramState(grayProgramState());
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    _frontCrossRenderer->setVisible(false);
    scaleBackgroundAndCross(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected) {
        _frontCrossDisabledRenderer->setVisible(true);
        _frontCrossDisabledRendererAdaptDirty = true;
    }
}

void AbstractCheckButton::onSizeChanged() {
    Widget::onSizeChanged();
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::adaptBackgroundRenderer() {
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_ignoreSize) {
        _backGroundBoxRenderer->setScale(1.0f);
        _backgroundTextureScaleX = _backgroundTextureScaleY = 1.0f;
        _backGroundBoxRenderer->setPosition(centre);
        return;
    }
    const Size image = _backGroundBoxRenderer->getContentSize();
    if (image.width <= 0 || image.height <= 0) {
        _backGroundBoxRenderer->setScale(1.0f);
        _backgroundTextureScaleX = _backgroundTextureScaleY = 1.0f;
        return;
    }
    _backgroundTextureScaleX = _contentSize.width / image.width;
    _backgroundTextureScaleY = _contentSize.height / image.height;
    _backGroundBoxRenderer->setScaleX(_backgroundTextureScaleX);
    _backGroundBoxRenderer->setScaleY(_backgroundTextureScaleY);
    _backGroundBoxRenderer->setPosition(centre);
}

void AbstractCheckButton::adaptCheckRenderer(Sprite* sprite) {
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_ignoreSize) {
        sprite->setScale(1.0f);
        sprite->setPosition(centre);
        return;
    }
    const Size image = sprite->getContentSize();
    if (image.width <= 0 || image.height <= 0) {
        sprite->setScale(1.0f);
        return;
    }
    sprite->setScaleX(_contentSize.width / image.width);
    sprite->setScaleY(_contentSize.height / image.height);
    sprite->setPosition(centre);
}

void AbstractCheckButton::adaptRenderers() {
    if (_backGroundBoxRendererAdaptDirty) {
        adaptBackgroundRenderer();
        _backGroundBoxRendererAdaptDirty = false;
    }
    struct Entry {
        bool& dirty;
        Sprite* sprite;
    } entries[] = {{_backGroundSelectedBoxRendererAdaptDirty, _backGroundSelectedBoxRenderer},
                   {_frontCrossRendererAdaptDirty, _frontCrossRenderer},
                   {_backGroundBoxDisabledRendererAdaptDirty, _backGroundBoxDisabledRenderer},
                   {_frontCrossDisabledRendererAdaptDirty, _frontCrossDisabledRenderer}};
    for (Entry& entry : entries) {
        if (!entry.dirty) continue;
        adaptCheckRenderer(entry.sprite);
        entry.dirty = false;
    }
}

void AbstractCheckButton::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<AbstractCheckButton*>(widget);
    if (!model) return;
    struct Entry {
        Sprite* from;
        Sprite* to;
        bool& dirty;
    } entries[] = {
        {model->_backGroundBoxRenderer, _backGroundBoxRenderer, _backGroundBoxRendererAdaptDirty},
        {model->_backGroundSelectedBoxRenderer, _backGroundSelectedBoxRenderer,
         _backGroundSelectedBoxRendererAdaptDirty},
        {model->_frontCrossRenderer, _frontCrossRenderer, _frontCrossRendererAdaptDirty},
        {model->_backGroundBoxDisabledRenderer, _backGroundBoxDisabledRenderer,
         _backGroundBoxDisabledRendererAdaptDirty},
        {model->_frontCrossDisabledRenderer, _frontCrossDisabledRenderer, _frontCrossDisabledRendererAdaptDirty}};
    for (Entry& entry : entries) {
        // A sprite without texture has no frame to give: it stays empty.
        if (SpriteFrame* frame = entry.from->getSpriteFrame()) entry.to->setSpriteFrame(frame);
        reapplyColorAndOpacity();
        if (entry.to == _backGroundBoxRenderer) fitContentSizeToTexture(_backGroundBoxRenderer->getContentSize());
        entry.dirty = true;
    }
    if (model->_isSelected != _isSelected) setSelected(model->_isSelected);
    _zoomScale = model->_zoomScale;
    _backgroundTextureScaleX = model->_backgroundTextureScaleX;
    _backgroundTextureScaleY = model->_backgroundTextureScaleY;
    _isBackgroundSelectedTextureLoaded = model->_isBackgroundSelectedTextureLoaded;
    _isBackgroundDisabledTextureLoaded = model->_isBackgroundDisabledTextureLoaded;
    _isFrontCrossDisabledTextureLoaded = model->_isFrontCrossDisabledTextureLoaded;
}

} // namespace ui
} // namespace talvik2d
