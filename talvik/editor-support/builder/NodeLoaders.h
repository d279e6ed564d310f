#pragma once

#include <cstddef>
#include <variant>

#include "editor-support/builder/NodeLoader.h"
#include "scene/actions/Action.h"

namespace talvikbuilder {

// The loaders of the node kinds a builder file names: one table row a kind (NodeLoaders.cpp), its node
// maker and its properties, each applied by a setter; every other name goes on to the kind's base and then
// to NodeLoader. The control-button kind has no loader here yet: a file naming it fails like any class
// without a loader.

// Every property handler of NodeLoader, with the value it is given.
#define TALVIK_BUILDER_PROPERTY_HANDLERS(X)                                                                            \
    X(Position, const talvik2d::Vec2&)                                                                                 \
    X(Point, const talvik2d::Vec2&)                                                                                    \
    X(PointLock, const talvik2d::Vec2&)                                                                                \
    X(Size, const talvik2d::Size&)                                                                                     \
    X(ScaleLock, const FloatPair&)                                                                                     \
    X(Float, float)                                                                                                    \
    X(Degrees, float)                                                                                                  \
    X(FloatScale, float)                                                                                               \
    X(Integer, int)                                                                                                    \
    X(IntegerLabeled, int)                                                                                             \
    X(FloatVar, const FloatPair&)                                                                                      \
    X(FloatXY, const FloatPair&)                                                                                       \
    X(Check, bool)                                                                                                     \
    X(SpriteFrame, talvik2d::SpriteFrame*)                                                                             \
    X(Animation, talvik2d::Animation*)                                                                                 \
    X(Texture, talvik2d::Texture2D*)                                                                                   \
    X(Byte, unsigned char)                                                                                             \
    X(Color3, const talvik2d::Rgb8Color&)                                                                              \
    X(Color4FVar, const ColorVar&)                                                                                     \
    X(Flip, const BoolPair&)                                                                                           \
    X(BlendMode, const talvik2d::BlendFunc&)                                                                           \
    X(FntFile, const std::string&)                                                                                     \
    X(String, const std::string&)                                                                                      \
    X(Text, const std::string&)                                                                                        \
    X(FontTTF, const std::string&)                                                                                     \
    X(Block, MenuBlock*)                                                                                               \
    X(BlockControl, ControlBlock*)                                                                                     \
    X(ZQBFile, talvik2d::Node*)

// Sets one property of a node: true when it took it; false passes the property on (a node of another kind,
// a name the setter does not know).
template <typename Value> using PropertySetter = bool (*)(talvik2d::Node* node, const char* name, Value value);

// One property of a kind. The name is matched whole, or, ending in '|', as the stem of "stem|<state>".
struct LoaderProperty {
    PropertyType type;
    const char* name;
    std::variant<
        PropertySetter<const talvik2d::Vec2&>, PropertySetter<const talvik2d::Size&>, PropertySetter<const FloatPair&>,
        PropertySetter<float>, PropertySetter<int>, PropertySetter<bool>, PropertySetter<talvik2d::SpriteFrame*>,
        PropertySetter<talvik2d::Animation*>, PropertySetter<talvik2d::Texture2D*>, PropertySetter<unsigned char>,
        PropertySetter<const talvik2d::Rgb8Color&>, PropertySetter<const ColorVar&>, PropertySetter<const BoolPair&>,
        PropertySetter<const talvik2d::BlendFunc&>, PropertySetter<const std::string&>, PropertySetter<MenuBlock*>,
        PropertySetter<ControlBlock*>, PropertySetter<talvik2d::Node*>>
        set;
};

// A node kind: how its node is made (null: a plain node), its properties, and the kind whose properties
// it takes besides.
struct LoaderKind {
    talvik2d::Node* (*make)();
    const LoaderKind* base;
    const LoaderProperty* properties;
    size_t count;
};

// The loader of one kind of the table.
class TableNodeLoader : public NodeLoader {
public:
    static TableNodeLoader* create(const LoaderKind& kind);
    explicit TableNodeLoader(const LoaderKind& kind) : _kind(&kind) {}

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;

#define TALVIK_BUILDER_HANDLER(Kind, Value)                                                                            \
    void handle##Kind(talvik2d::Node* node, talvik2d::Node* parent, const char* name, Value value, ZQBReader* reader)  \
        override;
    TALVIK_BUILDER_PROPERTY_HANDLERS(TALVIK_BUILDER_HANDLER)
#undef TALVIK_BUILDER_HANDLER

private:
    template <typename Value> bool apply(PropertyType type, talvik2d::Node* node, const char* name, Value value) const;

    const LoaderKind* _kind;
};

// The kinds other loaders build on (the script host's loader of script-owned layers, a game's controls).
extern const LoaderKind kLayerLoaderKind;
extern const LoaderKind kControlLoaderKind;

class LayerLoader : public TableNodeLoader {
public:
    static LayerLoader* create();
    LayerLoader() : TableNodeLoader(kLayerLoaderKind) {}
};

// The base of the control loaders (never registered itself): the enabled and selected flags and the
// control callbacks of a file.
class ControlLoader : public TableNodeLoader {
public:
    ControlLoader() : TableNodeLoader(kControlLoaderKind) {}
};

} // namespace talvikbuilder
