#include "editor-support/builder/NodeLoaders.h"

#include <cstring>

#include "editor-support/builder/ZQBReader.h"
#include "extensions/controls/Control.h"
#include "extensions/controls/ControlButton.h"
#include "extensions/scroll-views/ScrollView.h"
#include "scene/extras/Menu.h"
#include "scene/extras/MenuItemImage.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/graph/Layer.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/LayerGradient.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"
#include "widgets/Scale9Sprite.h"

using namespace talvik2d;

namespace talvikbuilder {

namespace {
bool is(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
} // namespace

// ---- layers ----

Node* LayerLoader::createNode(Node*, ZQBReader*) { return Layer::create(); }

void LayerLoader::handleCheck(Node* node, Node* parent, const char* name, bool value, ZQBReader* reader) {
    auto* layer = static_cast<Layer*>(node);
    if (is(name, "isTouchEnabled"))
        layer->setTouchEnabled(value);
    else if (is(name, "isAccelerometerEnabled"))
        layer->setAccelerometerEnabled(value);
    else if (!is(name, "isMouseEnabled") && !is(name, "isKeyboardEnabled"))
        NodeLoader::handleCheck(node, parent, name, value, reader);
}

Node* LayerColorLoader::createNode(Node*, ZQBReader*) { return LayerColor::create(); }

void LayerColorLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value,
                                    ZQBReader* reader) {
    if (is(name, "color"))
        node->setColor(value);
    else
        LayerLoader::handleColor3(node, parent, name, value, reader);
}

void LayerColorLoader::handleByte(Node* node, Node* parent, const char* name, unsigned char value, ZQBReader* reader) {
    if (is(name, "opacity"))
        node->setOpacity(value);
    else
        LayerLoader::handleByte(node, parent, name, value, reader);
}

void LayerColorLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                       ZQBReader* reader) {
    if (is(name, "blendFunc"))
        static_cast<LayerColor*>(node)->setBlendFunc(value);
    else
        LayerLoader::handleBlendMode(node, parent, name, value, reader);
}

Node* LayerGradientLoader::createNode(Node*, ZQBReader*) { return LayerGradient::create(); }

void LayerGradientLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value,
                                       ZQBReader* reader) {
    auto* gradient = static_cast<LayerGradient*>(node);
    if (is(name, "startColor"))
        gradient->setStartColor(value);
    else if (is(name, "endColor"))
        gradient->setEndColor(value);
    else
        LayerLoader::handleColor3(node, parent, name, value, reader);
}

void LayerGradientLoader::handleByte(Node* node, Node* parent, const char* name, unsigned char value,
                                     ZQBReader* reader) {
    auto* gradient = static_cast<LayerGradient*>(node);
    if (is(name, "startOpacity"))
        gradient->setStartOpacity(value);
    else if (is(name, "endOpacity"))
        gradient->setEndOpacity(value);
    else
        LayerLoader::handleByte(node, parent, name, value, reader);
}

void LayerGradientLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                          ZQBReader* reader) {
    if (is(name, "blendFunc"))
        static_cast<LayerColor*>(node)->setBlendFunc(value);
    else
        LayerLoader::handleBlendMode(node, parent, name, value, reader);
}

void LayerGradientLoader::handlePoint(Node* node, Node* parent, const char* name, const Vec2& value,
                                      ZQBReader* reader) {
    if (is(name, "vector"))
        static_cast<LayerGradient*>(node)->setVector(value);
    else
        LayerLoader::handlePoint(node, parent, name, value, reader);
}

Node* MenuLoader::createNode(Node*, ZQBReader*) {
    Menu* menu = Menu::create();
    if (menu) menu->setContentSize(Size(0, 0));
    return menu;
}

// ---- sprites ----

Node* SpriteLoader::createNode(Node*, ZQBReader*) { return Sprite::create(); }

void SpriteLoader::handleSpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* value,
                                     ZQBReader* reader) {
    if (is(name, "displayFrame")) {
        if (value) static_cast<Sprite*>(node)->setSpriteFrame(value);
    } else {
        NodeLoader::handleSpriteFrame(node, parent, name, value, reader);
    }
}

void SpriteLoader::handleFlip(Node* node, Node* parent, const char* name, const BoolPair& value, ZQBReader* reader) {
    if (is(name, "flip")) {
        static_cast<Sprite*>(node)->setFlippedX(value[0]);
        static_cast<Sprite*>(node)->setFlippedY(value[1]);
    } else {
        NodeLoader::handleFlip(node, parent, name, value, reader);
    }
}

void SpriteLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value, ZQBReader* reader) {
    if (is(name, "color"))
        node->setColor(value);
    else
        NodeLoader::handleColor3(node, parent, name, value, reader);
}

void SpriteLoader::handleByte(Node* node, Node* parent, const char* name, unsigned char value, ZQBReader* reader) {
    if (is(name, "opacity"))
        node->setOpacity(value);
    else
        NodeLoader::handleByte(node, parent, name, value, reader);
}

void SpriteLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                   ZQBReader* reader) {
    if (is(name, "blendFunc"))
        static_cast<Sprite*>(node)->setBlendFunc(value);
    else
        NodeLoader::handleBlendMode(node, parent, name, value, reader);
}

// ---- labels ----

Node* LabelBMFontLoader::createNode(Node*, ZQBReader*) { return Label::create(); }

void LabelBMFontLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value,
                                     ZQBReader* reader) {
    if (is(name, "color"))
        node->setColor(value);
    else
        NodeLoader::handleColor3(node, parent, name, value, reader);
}

void LabelBMFontLoader::handleByte(Node* node, Node* parent, const char* name, unsigned char value, ZQBReader* reader) {
    if (is(name, "opacity"))
        node->setOpacity(value);
    else
        NodeLoader::handleByte(node, parent, name, value, reader);
}

void LabelBMFontLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                        ZQBReader* reader) {
    if (is(name, "blendFunc"))
        static_cast<Label*>(node)->setBlendFunc(value);
    else
        NodeLoader::handleBlendMode(node, parent, name, value, reader);
}

void LabelBMFontLoader::handleFntFile(Node* node, Node* parent, const char* name, const std::string& value,
                                      ZQBReader* reader) {
    if (is(name, "fntFile"))
        static_cast<Label*>(node)->setBMFontFilePath(value, Vec2(0, 0), 0);
    else
        NodeLoader::handleFntFile(node, parent, name, value, reader);
}

void LabelBMFontLoader::handleText(Node* node, Node* parent, const char* name, const std::string& value,
                                   ZQBReader* reader) {
    if (is(name, "string"))
        static_cast<Label*>(node)->setString(value);
    else
        NodeLoader::handleText(node, parent, name, value, reader);
}

Node* LabelTTFLoader::createNode(Node*, ZQBReader*) { return Label::create(); }

void LabelTTFLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value,
                                  ZQBReader* reader) {
    if (is(name, "color"))
        node->setColor(value);
    else
        NodeLoader::handleColor3(node, parent, name, value, reader);
}

void LabelTTFLoader::handleByte(Node* node, Node* parent, const char* name, unsigned char value, ZQBReader* reader) {
    if (is(name, "opacity"))
        node->setOpacity(value);
    else
        NodeLoader::handleByte(node, parent, name, value, reader);
}

void LabelTTFLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                     ZQBReader* reader) {
    if (is(name, "blendFunc"))
        static_cast<Label*>(node)->setBlendFunc(value);
    else
        NodeLoader::handleBlendMode(node, parent, name, value, reader);
}

void LabelTTFLoader::handleFontTTF(Node* node, Node* parent, const char* name, const std::string& value,
                                   ZQBReader* reader) {
    if (is(name, "fontName"))
        static_cast<Label*>(node)->setSystemFontName(value);
    else
        NodeLoader::handleFontTTF(node, parent, name, value, reader);
}

void LabelTTFLoader::handleText(Node* node, Node* parent, const char* name, const std::string& value,
                                ZQBReader* reader) {
    if (is(name, "string"))
        static_cast<Label*>(node)->setString(value);
    else
        NodeLoader::handleText(node, parent, name, value, reader);
}

void LabelTTFLoader::handleFloatScale(Node* node, Node* parent, const char* name, float value, ZQBReader* reader) {
    if (is(name, "fontSize"))
        static_cast<Label*>(node)->setSystemFontSize(value);
    else
        NodeLoader::handleFloatScale(node, parent, name, value, reader);
}

void LabelTTFLoader::handleIntegerLabeled(Node* node, Node* parent, const char* name, int value, ZQBReader* reader) {
    auto* label = static_cast<Label*>(node);
    // The three alignments of each direction; another number from the file would name none of them.
    const bool known = value >= 0 && value <= 2;
    if (is(name, "horizontalAlignment")) {
        if (known) label->setAlignment(static_cast<TextHAlignment>(value), label->getVerticalAlignment());
    } else if (is(name, "verticalAlignment")) {
        if (known) label->setAlignment(label->getHorizontalAlignment(), static_cast<TextVAlignment>(value));
    } else {
        NodeLoader::handleIntegerLabeled(node, parent, name, value, reader);
    }
}

void LabelTTFLoader::handleSize(Node* node, Node* parent, const char* name, const Size& value, ZQBReader* reader) {
    if (is(name, "dimensions"))
        static_cast<Label*>(node)->setDimensions(value.width, value.height);
    else
        NodeLoader::handleSize(node, parent, name, value, reader);
}

// ---- nine-slice sprites ----

Node* Scale9SpriteLoader::createNode(Node*, ZQBReader*) {
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::create();
    if (sprite) sprite->setAnchorPoint(Vec2(0, 0));
    return sprite;
}

void Scale9SpriteLoader::handleSpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* value,
                                           ZQBReader* reader) {
    if (is(name, "spriteFrame")) {
        if (value) static_cast<ui::Scale9Sprite*>(node)->setSpriteFrame(value, Rect(0, 0, 0, 0));
    } else {
        NodeLoader::handleSpriteFrame(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value,
                                      ZQBReader* reader) {
    if (is(name, "color"))
        node->setColor(value);
    else
        NodeLoader::handleColor3(node, parent, name, value, reader);
}

void Scale9SpriteLoader::handleByte(Node* node, Node* parent, const char* name, unsigned char value,
                                    ZQBReader* reader) {
    if (is(name, "opacity"))
        node->setOpacity(value);
    else
        NodeLoader::handleByte(node, parent, name, value, reader);
}

void Scale9SpriteLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                         ZQBReader* reader) {
    if (!is(name, "blendFunc")) NodeLoader::handleBlendMode(node, parent, name, value, reader);
}

void Scale9SpriteLoader::handleSize(Node* node, Node* parent, const char* name, const Size& value, ZQBReader* reader) {
    if (is(name, "contentSize")) return;
    if (is(name, "preferedSize"))
        static_cast<ui::Scale9Sprite*>(node)->setPreferredSize(value);
    else
        NodeLoader::handleSize(node, parent, name, value, reader);
}

void Scale9SpriteLoader::handleFloat(Node* node, Node* parent, const char* name, float value, ZQBReader* reader) {
    auto* sprite = static_cast<ui::Scale9Sprite*>(node);
    if (is(name, "insetLeft"))
        sprite->setInsetLeft(value);
    else if (is(name, "insetTop"))
        sprite->setInsetTop(value);
    else if (is(name, "insetRight"))
        sprite->setInsetRight(value);
    else if (is(name, "insetBottom"))
        sprite->setInsetBottom(value);
    else
        NodeLoader::handleFloat(node, parent, name, value, reader);
}

// ---- scroll views ----

Node* ScrollViewLoader::createNode(Node*, ZQBReader*) { return extension::ScrollView::create(); }

void ScrollViewLoader::handleSize(Node* node, Node* parent, const char* name, const Size& value, ZQBReader* reader) {
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (is(name, "contentSize") && view)
        view->setViewSize(value);
    else
        NodeLoader::handleSize(node, parent, name, value, reader);
}

void ScrollViewLoader::handleCheck(Node* node, Node* parent, const char* name, bool value, ZQBReader* reader) {
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (is(name, "clipsToBounds") && view)
        view->setClippingToBounds(value);
    else if (is(name, "bounces") && view)
        view->setBounceable(value);
    else
        NodeLoader::handleCheck(node, parent, name, value, reader);
}

void ScrollViewLoader::handleZQBFile(Node* node, Node* parent, const char* name, Node* value, ZQBReader* reader) {
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (!is(name, "container") || !view) {
        NodeLoader::handleZQBFile(node, parent, name, value, reader);
        return;
    }
    // A container file that could not be read leaves the view's own container.
    if (!value) return;
    view->setContainer(value);
    view->updateInset();
}

void ScrollViewLoader::handleFloat(Node* node, Node* parent, const char* name, float value, ZQBReader* reader) {
    if (is(name, "scale"))
        node->setScale(value);
    else
        NodeLoader::handleFloat(node, parent, name, value, reader);
}

void ScrollViewLoader::handleIntegerLabeled(Node* node, Node* parent, const char* name, int value, ZQBReader* reader) {
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (!is(name, "direction") || !view) {
        NodeLoader::handleIntegerLabeled(node, parent, name, value, reader);
        return;
    }
    // None, horizontal, vertical and both; another number from the file names no direction.
    if (value >= static_cast<int>(extension::ScrollDirection::None) &&
        value <= static_cast<int>(extension::ScrollDirection::Both))
        view->setDirection(static_cast<extension::ScrollDirection>(value));
}

// ---- controls ----

namespace {
// A control callback of a file as one target-action record: the record is its own action's target, so the
// control's dispatch list, which holds the record, keeps the callback exactly as long as it is registered.
// It reports the file's target, so that removing that target's actions removes it.
class BlockInvocation : public extension::Invocation {
public:
    BlockInvocation(ControlCallback callback, Ref* target, int controlEvent)
        : extension::Invocation(this, static_cast<Handler>(&BlockInvocation::fire), controlEvent),
          _callback(std::move(callback)), _blockTarget(target) {}
    Ref* getTarget() const override { return _blockTarget; }

private:
    void fire(Ref* sender, int controlEvent) {
        if (_callback) _callback(sender, controlEvent);
    }
    ControlCallback _callback;
    Ref* _blockTarget; // not retained, as the callback's own target is not
};
} // namespace

void ControlLoader::handleCheck(Node* node, Node* parent, const char* name, bool value, ZQBReader* reader) {
    auto* control = dynamic_cast<extension::Control*>(node);
    if (is(name, "enabled") && control)
        control->setEnabled(value);
    else if (is(name, "selected") && control)
        control->setSelected(value);
    else
        NodeLoader::handleCheck(node, parent, name, value, reader);
}

void ControlLoader::handleBlockControl(Node* node, Node* parent, const char* name, ControlBlock* value,
                                       ZQBReader* reader) {
    auto* control = dynamic_cast<extension::Control*>(node);
    if (!is(name, "zqControl") || !control) {
        NodeLoader::handleBlockControl(node, parent, name, value, reader);
        return;
    }
    if (!value || !value->callback) return;
    for (int bit = 0; bit < extension::Control::kEventBits; ++bit) {
        const int event = 1 << bit;
        if (!(value->controlEvents & event)) continue;
        auto* invocation = new BlockInvocation(value->callback, value->target, event);
        control->dispatchListForControlEvent(event).pushBack(invocation);
        invocation->release();
    }
}

// ---- control buttons ----

namespace {
// "title|1" and its kind: the property's stem and the button state its digit names (1 normal, 2 highlighted,
// 3 disabled); false for any other name, "title|4" included.
bool buttonStateProperty(const char* name, const char* stem, extension::Control::State* state) {
    const size_t length = std::strlen(stem);
    // The digit is looked at before the byte after it: "title|" ends where the digit would be.
    if (std::strncmp(name, stem, length) != 0 || name[length] != '|' || name[length + 1] == '\0' ||
        name[length + 2] != '\0')
        return false;
    switch (name[length + 1]) {
    case '1':
        *state = extension::Control::State::NORMAL;
        return true;
    case '2':
        *state = extension::Control::State::HIGHLIGHTED;
        return true;
    case '3':
        *state = extension::Control::State::DISABLED;
        return true;
    default:
        return false;
    }
}
} // namespace

Node* ControlButtonLoader::createNode(Node*, ZQBReader*) { return extension::ControlButton::create(); }

void ControlButtonLoader::handleCheck(Node* node, Node* parent, const char* name, bool value, ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    if (is(name, "zoomOnTouchDown") && button)
        button->setZoomOnTouchDown(value);
    else
        ControlLoader::handleCheck(node, parent, name, value, reader);
}

void ControlButtonLoader::handleString(Node* node, Node* parent, const char* name, const std::string& value,
                                       ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button && buttonStateProperty(name, "title", &state))
        button->setTitleForState(value, state);
    else
        ControlLoader::handleString(node, parent, name, value, reader);
}

void ControlButtonLoader::handleFontTTF(Node* node, Node* parent, const char* name, const std::string& value,
                                        ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button && buttonStateProperty(name, "titleTTF", &state))
        button->setTitleTTFForState(value, state);
    else
        ControlLoader::handleFontTTF(node, parent, name, value, reader);
}

void ControlButtonLoader::handleFloatScale(Node* node, Node* parent, const char* name, float value, ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button && buttonStateProperty(name, "titleTTFSize", &state))
        button->setTitleTTFSizeForState(value, state);
    else
        ControlLoader::handleFloatScale(node, parent, name, value, reader);
}

void ControlButtonLoader::handleColor3(Node* node, Node* parent, const char* name, const Rgb8Color& value,
                                       ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button && buttonStateProperty(name, "titleColor", &state))
        button->setTitleColorForState(value, state);
    else
        ControlLoader::handleColor3(node, parent, name, value, reader);
}

void ControlButtonLoader::handleSpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* value,
                                            ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (button && buttonStateProperty(name, "backgroundSpriteFrame", &state)) {
        if (value) button->setBackgroundSpriteFrameForState(value, state);
    } else {
        ControlLoader::handleSpriteFrame(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::handlePoint(Node* node, Node* parent, const char* name, const Vec2& value,
                                      ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    if (is(name, "labelAnchorPoint") && button)
        button->setLabelAnchorPoint(value);
    else
        ControlLoader::handlePoint(node, parent, name, value, reader);
}

void ControlButtonLoader::handleSize(Node* node, Node* parent, const char* name, const Size& value, ZQBReader* reader) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    if (is(name, "preferedSize") && button)
        button->setPreferredSize(value);
    else
        ControlLoader::handleSize(node, parent, name, value, reader);
}

// ---- embedded files ----

Node* ZQBFileLoader::createNode(Node*, ZQBReader*) { return ZQBFile::create(); }

void ZQBFileLoader::handleZQBFile(Node* node, Node* parent, const char* name, Node* value, ZQBReader* reader) {
    // Extra properties of a placeholder reach the embedded node instead, which is no placeholder.
    auto* file = dynamic_cast<ZQBFile*>(node);
    if (is(name, "zqbFile") && file)
        file->setZQBFileNode(value);
    else
        NodeLoader::handleZQBFile(node, parent, name, value, reader);
}

// ---- menu items ----

void MenuItemLoader::handleBlock(Node* node, Node* parent, const char* name, MenuBlock* value, ZQBReader* reader) {
    if (!is(name, "block")) {
        NodeLoader::handleBlock(node, parent, name, value, reader);
        return;
    }
    if (!value) return;
    MenuItemCallback callback = value->callback;
    static_cast<MenuItem*>(node)->setCallback([callback](Ref* sender) { callback(sender); });
}

void MenuItemLoader::handleCheck(Node* node, Node* parent, const char* name, bool value, ZQBReader* reader) {
    if (is(name, "isEnabled"))
        static_cast<MenuItemSprite*>(node)->setEnabled(value);
    else
        NodeLoader::handleCheck(node, parent, name, value, reader);
}

Node* MenuItemImageLoader::createNode(Node*, ZQBReader*) { return MenuItemImage::create(); }

void MenuItemImageLoader::handleSpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* value,
                                            ZQBReader* reader) {
    auto* item = static_cast<MenuItemImage*>(node);
    if (is(name, "normalSpriteFrame")) {
        if (value) item->setNormalSpriteFrame(value);
    } else if (is(name, "selectedSpriteFrame")) {
        if (value) item->setSelectedSpriteFrame(value);
    } else if (is(name, "disabledSpriteFrame")) {
        if (value) item->setDisabledSpriteFrame(value);
    } else {
        MenuItemLoader::handleSpriteFrame(node, parent, name, value, reader);
    }
}

// ---- particles ----

Node* ParticleSystemQuadLoader::createNode(Node*, ZQBReader*) { return ParticleSystemQuad::create(); }

void ParticleSystemQuadLoader::handleIntegerLabeled(Node* node, Node* parent, const char* name, int value,
                                                    ZQBReader* reader) {
    if (is(name, "emitterMode")) {
        // Only the two modes the particle system knows; another number would leave it in neither.
        if (value == 0 || value == 1)
            static_cast<ParticleSystem*>(node)->setEmitterMode(static_cast<ParticleSystem::Mode>(value));
    } else {
        NodeLoader::handleIntegerLabeled(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::handlePoint(Node* node, Node* parent, const char* name, const Vec2& value,
                                           ZQBReader* reader) {
    auto* particles = static_cast<ParticleSystem*>(node);
    if (is(name, "posVar"))
        particles->setPosVar(value);
    else if (is(name, "gravity"))
        particles->setGravity(value);
    else
        NodeLoader::handlePoint(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::handleFloat(Node* node, Node* parent, const char* name, float value, ZQBReader* reader) {
    auto* particles = static_cast<ParticleSystem*>(node);
    if (is(name, "emissionRate"))
        particles->setEmissionRate(value);
    else if (is(name, "duration"))
        particles->setDuration(value);
    else
        NodeLoader::handleFloat(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::handleInteger(Node* node, Node* parent, const char* name, int value, ZQBReader* reader) {
    if (is(name, "totalParticles"))
        static_cast<ParticleSystem*>(node)->setTotalParticles(value);
    else
        NodeLoader::handleInteger(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::handleFloatVar(Node* node, Node* parent, const char* name, const FloatPair& value,
                                              ZQBReader* reader) {
    auto* p = static_cast<ParticleSystem*>(node);
    using Setter = void (*)(ParticleSystem*, float, float);
    static const struct {
        const char* name;
        Setter set;
    } setters[] = {
        {"life", [](ParticleSystem* s, float v, float d) { s->setLife(v), s->setLifeVar(d); }},
        {"startSize", [](ParticleSystem* s, float v, float d) { s->setStartSize(v), s->setStartSizeVar(d); }},
        {"endSize", [](ParticleSystem* s, float v, float d) { s->setEndSize(v), s->setEndSizeVar(d); }},
        {"startSpin", [](ParticleSystem* s, float v, float d) { s->setStartSpin(v), s->setStartSpinVar(d); }},
        {"endSpin", [](ParticleSystem* s, float v, float d) { s->setEndSpin(v), s->setEndSpinVar(d); }},
        {"angle", [](ParticleSystem* s, float v, float d) { s->setAngle(v), s->setAngleVar(d); }},
        {"speed", [](ParticleSystem* s, float v, float d) { s->setSpeed(v), s->setSpeedVar(d); }},
        {"tangentialAccel",
         [](ParticleSystem* s, float v, float d) { s->setTangentialAccel(v), s->setTangentialAccelVar(d); }},
        {"radialAccel", [](ParticleSystem* s, float v, float d) { s->setRadialAccel(v), s->setRadialAccelVar(d); }},
        {"startRadius", [](ParticleSystem* s, float v, float d) { s->setStartRadius(v), s->setStartRadiusVar(d); }},
        {"endRadius", [](ParticleSystem* s, float v, float d) { s->setEndRadius(v), s->setEndRadiusVar(d); }},
        {"rotatePerSecond",
         [](ParticleSystem* s, float v, float d) { s->setRotatePerSecond(v), s->setRotatePerSecondVar(d); }},
    };
    for (const auto& setter : setters) {
        if (is(name, setter.name)) {
            setter.set(p, value[0], value[1]);
            return;
        }
    }
    NodeLoader::handleFloatVar(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::handleColor4FVar(Node* node, Node* parent, const char* name, const ColorVar& value,
                                                ZQBReader* reader) {
    auto* particles = static_cast<ParticleSystem*>(node);
    if (is(name, "startColor")) {
        particles->setStartColor(value[0]);
        particles->setStartColorVar(value[1]);
    } else if (is(name, "endColor")) {
        particles->setEndColor(value[0]);
        particles->setEndColorVar(value[1]);
    } else {
        NodeLoader::handleColor4FVar(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::handleBlendMode(Node* node, Node* parent, const char* name, const BlendFunc& value,
                                               ZQBReader* reader) {
    if (is(name, "blendFunc"))
        static_cast<ParticleSystem*>(node)->setBlendFunc(value);
    else
        NodeLoader::handleBlendMode(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::handleTexture(Node* node, Node* parent, const char* name, Texture2D* value,
                                             ZQBReader* reader) {
    if (!is(name, "texture")) {
        NodeLoader::handleTexture(node, parent, name, value, reader);
        return;
    }
    if (!value) return;
    auto* particles = static_cast<ParticleSystem*>(node);
    particles->setTexture(value);
    particles->setBlendAdditive(true);
}

// ---- default registration ----

void NodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("ZQNode", NodeLoader::create());
    registerNodeLoader("ZQLayer", LayerLoader::create());
    registerNodeLoader("ZQLayerColor", LayerColorLoader::create());
    registerNodeLoader("ZQLayerGradient", LayerGradientLoader::create());
    registerNodeLoader("ZQSprite", SpriteLoader::create());
    registerNodeLoader("ZQLabelBMFont", LabelBMFontLoader::create());
    registerNodeLoader("ZQLabelTTF", LabelTTFLoader::create());
    registerNodeLoader("ZQScale9Sprite", Scale9SpriteLoader::create());
    registerNodeLoader("ZQScrollView", ScrollViewLoader::create());
    registerNodeLoader("ZQControlButton", ControlButtonLoader::create());
    registerNodeLoader("ZQBFile", ZQBFileLoader::create());
    registerNodeLoader("ZQMenu", MenuLoader::create());
    registerNodeLoader("ZQMenuItemImage", MenuItemImageLoader::create());
    registerNodeLoader("ZQParticleSystemQuad", ParticleSystemQuadLoader::create());
}

} // namespace talvikbuilder
