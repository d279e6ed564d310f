#include "editor-support/builder/NodeLoaders.h"

#include <cstring>
#include <iterator>
#include <new>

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

// A row's name against a file's: whole, or a stem "title|" against "title|1".
bool matches(const char* rowName, const char* name) {
    const size_t length = std::strlen(rowName);
    if (length > 0 && rowName[length - 1] == '|') return std::strncmp(name, rowName, length) == 0;
    return is(name, rowName);
}

// The value each property type's handler is given.
template <PropertyType Type> struct Carries;
#define TALVIK_BUILDER_CARRIES(Kind, Value)                                                                            \
    template <> struct Carries<PropertyType::Kind> { using type = Value; };
TALVIK_BUILDER_PROPERTY_HANDLERS(TALVIK_BUILDER_CARRIES)
#undef TALVIK_BUILDER_CARRIES

// A row whose setter takes exactly the value its property type carries.
template <PropertyType Type>
constexpr LoaderProperty property(const char* name, PropertySetter<typename Carries<Type>::type> set) {
    return {Type, name, set};
}

template <size_t N>
constexpr LoaderKind kind(Node* (*make)(), const LoaderKind* base, const LoaderProperty (&properties)[N]) {
    return {make, base, properties, N};
}

using P = PropertyType;

// ---- setters several kinds share ----

template <typename> struct Member;
template <typename Kind, typename Value> struct Member<void (Kind::*)(Value)> {
    using kind = Kind;
    using value = Value;
};

// Sets through the member on a node the row's kind guarantees to be of the member's class.
template <auto Set> bool set(Node* node, const char*, typename Member<decltype(Set)>::value value) {
    (static_cast<typename Member<decltype(Set)>::kind*>(node)->*Set)(value);
    return true;
}

// The same on a node that is a Kind; another node (a loader of another kind's maker) passes it on.
template <typename Kind, auto Set> bool setOn(Node* node, const char*, typename Member<decltype(Set)>::value value) {
    auto* target = dynamic_cast<Kind*>(node);
    if (!target) return false;
    (target->*Set)(value);
    return true;
}

// A frame the file names but the cache does not have leaves the node's own.
template <auto Set> bool setGivenFrame(Node* node, const char*, SpriteFrame* value) {
    if (value) (static_cast<typename Member<decltype(Set)>::kind*>(node)->*Set)(value);
    return true;
}

// Taken and left alone: the kind sets it from other properties, or has no use for it.
template <typename Value> bool ignore(Node*, const char*, Value) { return true; }

// "title|1" and its kind: the button state the digit after the stem names (1 normal, 2 highlighted,
// 3 disabled); false for any other digit, "title|4" included, or more than one.
bool buttonState(const char* name, extension::Control::State* state) {
    const char* bar = std::strchr(name, '|');
    if (!bar || bar[1] == '\0' || bar[2] != '\0') return false;
    switch (bar[1]) {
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

// A property of a control button in one state: set on a button whose name names a state, else passed on.
template <typename Value, void (extension::ControlButton::*Set)(Value, extension::Control::State)>
bool setForState(Node* node, const char* name, Value value) {
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    extension::Control::State state;
    if (!button || !buttonState(name, &state)) return false;
    (button->*Set)(value, state);
    return true;
}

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

bool addControlBlock(Node* node, const char*, ControlBlock* value) {
    auto* control = dynamic_cast<extension::Control*>(node);
    if (!control) return false;
    if (!value || !value->callback) return true;
    for (int bit = 0; bit < extension::Control::kEventBits; ++bit) {
        const int event = 1 << bit;
        if (!(value->controlEvents & event)) continue;
        auto* invocation = new BlockInvocation(value->callback, value->target, event);
        control->dispatchListForControlEvent(event).pushBack(invocation);
        invocation->release();
    }
    return true;
}

bool setContainer(Node* node, const char*, Node* value) {
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (!view) return false;
    // A container file that could not be read leaves the view's own container.
    if (!value) return true;
    view->setContainer(value);
    view->updateInset();
    return true;
}

bool setDirection(Node* node, const char*, int value) {
    auto* view = dynamic_cast<extension::ScrollView*>(node);
    if (!view) return false;
    // None, horizontal, vertical and both; another number from the file names no direction.
    if (value >= static_cast<int>(extension::ScrollDirection::None) &&
        value <= static_cast<int>(extension::ScrollDirection::Both))
        view->setDirection(static_cast<extension::ScrollDirection>(value));
    return true;
}

// The three alignments of each direction; another number from the file would name none of them.
bool setHorizontalAlignment(Node* node, const char*, int value) {
    auto* label = static_cast<Label*>(node);
    if (value >= 0 && value <= 2)
        label->setAlignment(static_cast<TextHAlignment>(value), label->getVerticalAlignment());
    return true;
}

bool setVerticalAlignment(Node* node, const char*, int value) {
    auto* label = static_cast<Label*>(node);
    if (value >= 0 && value <= 2)
        label->setAlignment(label->getHorizontalAlignment(), static_cast<TextVAlignment>(value));
    return true;
}

bool setBlock(Node* node, const char*, MenuBlock* value) {
    if (!value) return true;
    MenuItemCallback callback = value->callback;
    static_cast<MenuItem*>(node)->setCallback([callback](Ref* sender) { callback(sender); });
    return true;
}

bool setParticleTexture(Node* node, const char*, Texture2D* value) {
    if (!value) return true;
    auto* particles = static_cast<ParticleSystem*>(node);
    particles->setTexture(value);
    particles->setBlendAdditive(true);
    return true;
}

// A value and its variance, as the particle system keeps them.
template <void (ParticleSystem::*Set)(float), void (ParticleSystem::*SetVar)(float)>
bool setWithVariance(Node* node, const char*, const FloatPair& value) {
    auto* particles = static_cast<ParticleSystem*>(node);
    (particles->*Set)(value[0]);
    (particles->*SetVar)(value[1]);
    return true;
}

template <void (ParticleSystem::*Set)(const RgbaFloatColor&), void (ParticleSystem::*SetVar)(const RgbaFloatColor&)>
bool setColorWithVariance(Node* node, const char*, const ColorVar& value) {
    auto* particles = static_cast<ParticleSystem*>(node);
    (particles->*Set)(value[0]);
    (particles->*SetVar)(value[1]);
    return true;
}

// ---- the kinds: their makers and properties ----

Node* makeMenu() {
    Menu* menu = Menu::create();
    if (menu) menu->setContentSize(Size(0, 0));
    return menu;
}

Node* makeScale9Sprite() {
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::create();
    if (sprite) sprite->setAnchorPoint(Vec2(0, 0));
    return sprite;
}

// The colour and opacity of the kinds that take them as any node does (sprites, labels, nine-slice sprites).
const LoaderProperty kColoured[] = {
    property<P::Color3>("color", set<&Node::setColor>),
    property<P::Byte>("opacity", set<&Node::setOpacity>),
};

const LoaderProperty kLayer[] = {
    property<P::Check>("isTouchEnabled", set<&Layer::setTouchEnabled>),
    property<P::Check>("isAccelerometerEnabled", set<&Layer::setAccelerometerEnabled>),
    property<P::Check>("isMouseEnabled", ignore<bool>),
    property<P::Check>("isKeyboardEnabled", ignore<bool>),
};

const LoaderProperty kLayerColor[] = {
    property<P::Color3>("color", set<&Node::setColor>),
    property<P::Byte>("opacity", set<&Node::setOpacity>),
    property<P::BlendMode>("blendFunc", set<&LayerColor::setBlendFunc>),
};

const LoaderProperty kLayerGradient[] = {
    property<P::Color3>("startColor", set<&LayerGradient::setStartColor>),
    property<P::Color3>("endColor", set<&LayerGradient::setEndColor>),
    property<P::Byte>("startOpacity", set<&LayerGradient::setStartOpacity>),
    property<P::Byte>("endOpacity", set<&LayerGradient::setEndOpacity>),
    property<P::BlendMode>("blendFunc", set<&LayerColor::setBlendFunc>),
    property<P::Point>("vector", set<&LayerGradient::setVector>),
};

const LoaderProperty kSprite[] = {
    property<P::SpriteFrame>("displayFrame",
                             [](Node* n, const char*, SpriteFrame* v) {
                                 if (v) static_cast<Sprite*>(n)->setSpriteFrame(v);
                                 return true;
                             }),
    property<P::Flip>("flip",
                      [](Node* n, const char*, const BoolPair& v) {
                          static_cast<Sprite*>(n)->setFlippedX(v[0]);
                          static_cast<Sprite*>(n)->setFlippedY(v[1]);
                          return true;
                      }),
    property<P::BlendMode>("blendFunc", set<&Sprite::setBlendFunc>),
};

const LoaderProperty kLabelBMFont[] = {
    property<P::BlendMode>("blendFunc", set<&Label::setBlendFunc>),
    property<P::FntFile>("fntFile",
                         [](Node* n, const char*, const std::string& v) {
                             static_cast<Label*>(n)->setBMFontFilePath(v, Vec2(0, 0), 0);
                             return true;
                         }),
    property<P::Text>("string", set<&Label::setString>),
};

const LoaderProperty kLabelTTF[] = {
    property<P::BlendMode>("blendFunc", set<&Label::setBlendFunc>),
    property<P::FontTTF>("fontName", set<&Label::setSystemFontName>),
    property<P::Text>("string", set<&Label::setString>),
    property<P::FloatScale>("fontSize", set<&Label::setSystemFontSize>),
    property<P::IntegerLabeled>("horizontalAlignment", setHorizontalAlignment),
    property<P::IntegerLabeled>("verticalAlignment", setVerticalAlignment),
    property<P::Size>("dimensions",
                      [](Node* n, const char*, const Size& v) {
                          static_cast<Label*>(n)->setDimensions(v.width, v.height);
                          return true;
                      }),
};

const LoaderProperty kScale9Sprite[] = {
    property<P::SpriteFrame>("spriteFrame",
                             [](Node* n, const char*, SpriteFrame* v) {
                                 if (v) static_cast<ui::Scale9Sprite*>(n)->setSpriteFrame(v, Rect(0, 0, 0, 0));
                                 return true;
                             }),
    property<P::BlendMode>("blendFunc", ignore<const BlendFunc&>),
    // The preferred size sets the content size.
    property<P::Size>("contentSize", ignore<const Size&>),
    property<P::Size>("preferedSize", set<&ui::Scale9Sprite::setPreferredSize>),
    property<P::Float>("insetLeft", set<&ui::Scale9Sprite::setInsetLeft>),
    property<P::Float>("insetTop", set<&ui::Scale9Sprite::setInsetTop>),
    property<P::Float>("insetRight", set<&ui::Scale9Sprite::setInsetRight>),
    property<P::Float>("insetBottom", set<&ui::Scale9Sprite::setInsetBottom>),
};

using extension::ScrollView;
const LoaderProperty kScrollView[] = {
    property<P::Size>("contentSize",
                      [](Node* n, const char*, const Size& v) {
                          auto* view = dynamic_cast<ScrollView*>(n);
                          if (view) view->setViewSize(v);
                          return view != nullptr;
                      }),
    property<P::Check>("clipsToBounds", setOn<ScrollView, &ScrollView::setClippingToBounds>),
    property<P::Check>("bounces", setOn<ScrollView, &ScrollView::setBounceable>),
    property<P::ZQBFile>("container", setContainer),
    property<P::Float>("scale",
                       [](Node* n, const char*, float v) {
                           n->setScale(v);
                           return true;
                       }),
    property<P::IntegerLabeled>("direction", setDirection),
};

using extension::Control;
const LoaderProperty kControl[] = {
    property<P::Check>("enabled", setOn<Control, &Control::setEnabled>),
    property<P::Check>("selected", setOn<Control, &Control::setSelected>),
    property<P::BlockControl>("zqControl", addControlBlock),
};

using extension::ControlButton;
const LoaderProperty kControlButton[] = {
    property<P::Check>("zoomOnTouchDown", setOn<ControlButton, &ControlButton::setZoomOnTouchDown>),
    property<P::String>("title|", setForState<const std::string&, &ControlButton::setTitleForState>),
    property<P::FontTTF>("titleTTF|", setForState<const std::string&, &ControlButton::setTitleTTFForState>),
    property<P::FloatScale>("titleTTFSize|", setForState<float, &ControlButton::setTitleTTFSizeForState>),
    property<P::Color3>("titleColor|", setForState<const Rgb8Color&, &ControlButton::setTitleColorForState>),
    property<P::SpriteFrame>("backgroundSpriteFrame|",
                             [](Node* n, const char* name, SpriteFrame* v) {
                                 auto* button = dynamic_cast<ControlButton*>(n);
                                 extension::Control::State state;
                                 if (!button || !buttonState(name, &state)) return false;
                                 if (v) button->setBackgroundSpriteFrameForState(v, state);
                                 return true;
                             }),
    property<P::Point>("labelAnchorPoint", setOn<ControlButton, &ControlButton::setLabelAnchorPoint>),
    property<P::Size>("preferedSize", setOn<ControlButton, &ControlButton::setPreferredSize>),
};

const LoaderProperty kZQBFile[] = {
    // Extra properties of a placeholder reach the embedded node instead, which is no placeholder.
    property<P::ZQBFile>("zqbFile", setOn<ZQBFile, &ZQBFile::setZQBFileNode>),
};

const LoaderProperty kMenuItem[] = {
    property<P::Block>("block", setBlock),
    property<P::Check>("isEnabled", set<&MenuItemSprite::setEnabled>),
};

const LoaderProperty kMenuItemImage[] = {
    property<P::SpriteFrame>("normalSpriteFrame", setGivenFrame<&MenuItemImage::setNormalSpriteFrame>),
    property<P::SpriteFrame>("selectedSpriteFrame", setGivenFrame<&MenuItemImage::setSelectedSpriteFrame>),
    property<P::SpriteFrame>("disabledSpriteFrame", setGivenFrame<&MenuItemImage::setDisabledSpriteFrame>),
};

using PS = ParticleSystem;
const LoaderProperty kParticleSystemQuad[] = {
    property<P::IntegerLabeled>("emitterMode",
                                [](Node* n, const char*, int v) {
                                    // Only the two modes the particle system knows; another would leave it in
                                    // neither.
                                    if (v == 0 || v == 1) static_cast<PS*>(n)->setEmitterMode(static_cast<PS::Mode>(v));
                                    return true;
                                }),
    property<P::Point>("posVar", set<&PS::setPosVar>),
    property<P::Point>("gravity", set<&PS::setGravity>),
    property<P::Float>("emissionRate", set<&PS::setEmissionRate>),
    property<P::Float>("duration", set<&PS::setDuration>),
    property<P::Integer>("totalParticles", set<&PS::setTotalParticles>),
    property<P::FloatVar>("life", setWithVariance<&PS::setLife, &PS::setLifeVar>),
    property<P::FloatVar>("startSize", setWithVariance<&PS::setStartSize, &PS::setStartSizeVar>),
    property<P::FloatVar>("endSize", setWithVariance<&PS::setEndSize, &PS::setEndSizeVar>),
    property<P::FloatVar>("startSpin", setWithVariance<&PS::setStartSpin, &PS::setStartSpinVar>),
    property<P::FloatVar>("endSpin", setWithVariance<&PS::setEndSpin, &PS::setEndSpinVar>),
    property<P::FloatVar>("angle", setWithVariance<&PS::setAngle, &PS::setAngleVar>),
    property<P::FloatVar>("speed", setWithVariance<&PS::setSpeed, &PS::setSpeedVar>),
    property<P::FloatVar>("tangentialAccel", setWithVariance<&PS::setTangentialAccel, &PS::setTangentialAccelVar>),
    property<P::FloatVar>("radialAccel", setWithVariance<&PS::setRadialAccel, &PS::setRadialAccelVar>),
    property<P::FloatVar>("startRadius", setWithVariance<&PS::setStartRadius, &PS::setStartRadiusVar>),
    property<P::FloatVar>("endRadius", setWithVariance<&PS::setEndRadius, &PS::setEndRadiusVar>),
    property<P::FloatVar>("rotatePerSecond", setWithVariance<&PS::setRotatePerSecond, &PS::setRotatePerSecondVar>),
    property<P::Color4FVar>("startColor", setColorWithVariance<&PS::setStartColor, &PS::setStartColorVar>),
    property<P::Color4FVar>("endColor", setColorWithVariance<&PS::setEndColor, &PS::setEndColorVar>),
    property<P::BlendMode>("blendFunc", set<&PS::setBlendFunc>),
    property<P::Texture>("texture", setParticleTexture),
};

Node* makeLayer() { return Layer::create(); }

} // namespace

const LoaderKind kLayerLoaderKind = kind(makeLayer, nullptr, kLayer);
const LoaderKind kControlLoaderKind = kind(nullptr, nullptr, kControl);

namespace {
const LoaderKind kMenuItemKind = kind(nullptr, nullptr, kMenuItem);
const LoaderKind kColouredKind = kind(nullptr, nullptr, kColoured);

// The default loaders besides the plain node's and the layer's: one row a class name, its node maker, the
// kind whose properties it takes besides its own, and its own.
struct DefaultLoader {
    const char* className;
    LoaderKind kind;
};
const DefaultLoader kDefaultLoaders[] = {
    {"ZQLayerColor", kind([]() -> Node* { return LayerColor::create(); }, &kLayerLoaderKind, kLayerColor)},
    {"ZQLayerGradient", kind([]() -> Node* { return LayerGradient::create(); }, &kLayerLoaderKind, kLayerGradient)},
    {"ZQSprite", kind([]() -> Node* { return Sprite::create(); }, &kColouredKind, kSprite)},
    {"ZQLabelBMFont", kind([]() -> Node* { return Label::create(); }, &kColouredKind, kLabelBMFont)},
    {"ZQLabelTTF", kind([]() -> Node* { return Label::create(); }, &kColouredKind, kLabelTTF)},
    {"ZQScale9Sprite", kind(makeScale9Sprite, &kColouredKind, kScale9Sprite)},
    {"ZQScrollView", kind([]() -> Node* { return extension::ScrollView::create(); }, nullptr, kScrollView)},
    {"ZQControlButton", kind([]() -> Node* { return ControlButton::create(); }, &kControlLoaderKind, kControlButton)},
    {"ZQBFile", kind([]() -> Node* { return ZQBFile::create(); }, nullptr, kZQBFile)},
    {"ZQMenu", {makeMenu, &kLayerLoaderKind, nullptr, 0}},
    {"ZQMenuItemImage", kind([]() -> Node* { return MenuItemImage::create(); }, &kMenuItemKind, kMenuItemImage)},
    {"ZQParticleSystemQuad",
     kind([]() -> Node* { return ParticleSystemQuad::create(); }, nullptr, kParticleSystemQuad)},
};
} // namespace

// ---- the shared body ----

TableNodeLoader* TableNodeLoader::create(const LoaderKind& kind) {
    auto* loader = new (std::nothrow) TableNodeLoader(kind);
    if (loader) loader->autorelease();
    return loader;
}

LayerLoader* LayerLoader::create() {
    return createAutoreleased<LayerLoader>([](LayerLoader*) { return true; });
}

Node* TableNodeLoader::createNode(Node* parent, ZQBReader* reader) {
    return _kind->make ? _kind->make() : NodeLoader::createNode(parent, reader);
}

template <typename Value>
bool TableNodeLoader::apply(PropertyType type, Node* node, const char* name, Value value) const {
    for (const LoaderKind* kind = _kind; kind; kind = kind->base) {
        for (size_t i = 0; i < kind->count; ++i) {
            const LoaderProperty& row = kind->properties[i];
            if (row.type != type || !matches(row.name, name)) continue;
            const auto* set = std::get_if<PropertySetter<Value>>(&row.set);
            return set && (*set)(node, name, value);
        }
    }
    return false;
}

#define TALVIK_BUILDER_HANDLER(Kind, Value)                                                                            \
    void TableNodeLoader::handle##Kind(Node* node, Node* parent, const char* name, Value value, ZQBReader* reader) {   \
        if (!apply<Value>(PropertyType::Kind, node, name, value))                                                      \
            NodeLoader::handle##Kind(node, parent, name, value, reader);                                               \
    }
TALVIK_BUILDER_PROPERTY_HANDLERS(TALVIK_BUILDER_HANDLER)
#undef TALVIK_BUILDER_HANDLER

// ---- default registration ----

void NodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("ZQNode", NodeLoader::create());
    registerNodeLoader("ZQLayer", LayerLoader::create());
    for (const DefaultLoader& loader : kDefaultLoaders)
        registerNodeLoader(loader.className, TableNodeLoader::create(loader.kind));
}

} // namespace talvikbuilder
