#include "widgets/ImageView.h"

#include <new>

#include "scene/graph/Sprite.h"
#include "widgets/Helper.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/TextureLoading.h"

namespace talvik2d {
namespace ui {

ImageView* ImageView::create() {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init(imageFileName, texType)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ImageView::init() {
    if (!Widget::init()) return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer() {
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setRenderingType(Scale9Sprite::RenderingType::PLAIN);
    addProtectedChild(_imageRenderer, -1, -1);
}

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    _textureFile = fileName;
    _imageTexType = texType;
    loadRendererTexture(this, _imageRenderer, fileName, texType);
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _imageRenderer->getContentSize();
    applyImageTexture();
}

void ImageView::applyImageTexture() {
    _imageTextureSize = _imageRenderer->getContentSize();
    reapplyColorAndOpacity();
    fitContentSizeToTexture(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    if (_scale9Enabled) return;
    if (Sprite* sprite = _imageRenderer->getSprite()) sprite->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICED
                                             : Scale9Sprite::RenderingType::PLAIN);
    applyNineSliceSizeModel(enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled) _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

ResourceData ImageView::getRenderFile() const {
    return ResourceData(static_cast<int>(_imageTexType), _textureFile, "");
}

// The node's own setters reach these on a widget made by `new` before its init: the renderer is made first.
void ImageView::setGLProgram(GLProgram* glProgram) {
    ensureRenderers();
    Widget::setGLProgram(glProgram);
    _imageRenderer->setGLProgram(glProgram);
}

void ImageView::setGLProgramState(GLProgramState* glProgramState) {
    ensureRenderers();
    Widget::setGLProgramState(glProgramState);
    _imageRenderer->setGLProgramState(glProgramState);
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty) return;
    _imageRenderer->setPreferredSize(_contentSize);
    _imageRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    _imageRendererAdaptDirty = false;
}

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    if (Sprite* sprite = model->_imageRenderer->getSprite()) {
        _imageRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        applyImageTexture();
    }
    setCapInsets(model->_capInsets);
}

} // namespace ui
} // namespace talvik2d
