#pragma once

#include "editor-support/builder/NodeLoader.h"
#include "scene/actions/Action.h"

namespace talvikbuilder {

// The loaders of the node kinds a builder file names. Each applies its kind's properties and passes every
// other name on to its base. The control-button kind has no loader here yet: a file naming it fails like
// any class without a loader.

#define TALVIK_BUILDER_LOADER_CREATE(Loader)                                                                           \
    static Loader* create() {                                                                                          \
        return talvik2d::createAutoreleased<Loader>([](Loader*) { return true; });                                     \
    }

class LayerLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(LayerLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleCheck(talvik2d::Node* node, talvik2d::Node* parent, const char* name, bool value,
                     ZQBReader* reader) override;
};

class LayerColorLoader : public LayerLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(LayerColorLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                    ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
};

class LayerGradientLoader : public LayerLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(LayerGradientLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                    ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
    void handlePoint(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Vec2& value,
                     ZQBReader* reader) override;
};

class MenuLoader : public LayerLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(MenuLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
};

class SpriteLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(SpriteLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleSpriteFrame(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::SpriteFrame* value,
                           ZQBReader* reader) override;
    void handleFlip(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const BoolPair& value,
                    ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                    ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
};

class LabelBMFontLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(LabelBMFontLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                    ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
    void handleFntFile(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                       ZQBReader* reader) override;
    void handleText(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                    ZQBReader* reader) override;
};

class LabelTTFLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(LabelTTFLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                    ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
    void handleFontTTF(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                       ZQBReader* reader) override;
    void handleText(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                    ZQBReader* reader) override;
    void handleFloatScale(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                          ZQBReader* reader) override;
    void handleIntegerLabeled(talvik2d::Node* node, talvik2d::Node* parent, const char* name, int value,
                              ZQBReader* reader) override;
    void handleSize(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Size& value,
                    ZQBReader* reader) override;
};

class Scale9SpriteLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(Scale9SpriteLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleSpriteFrame(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::SpriteFrame* value,
                           ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                    ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
    void handleSize(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Size& value,
                    ZQBReader* reader) override;
    void handleFloat(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                     ZQBReader* reader) override;
};

class ScrollViewLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(ScrollViewLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleSize(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Size& value,
                    ZQBReader* reader) override;
    void handleCheck(talvik2d::Node* node, talvik2d::Node* parent, const char* name, bool value,
                     ZQBReader* reader) override;
    void handleZQBFile(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::Node* value,
                       ZQBReader* reader) override;
    void handleFloat(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                     ZQBReader* reader) override;
    void handleIntegerLabeled(talvik2d::Node* node, talvik2d::Node* parent, const char* name, int value,
                              ZQBReader* reader) override;
};

// The base of the control loaders (never registered itself): the enabled and selected flags and the
// control callbacks of a file.
class ControlLoader : public NodeLoader {
protected:
    void handleCheck(talvik2d::Node* node, talvik2d::Node* parent, const char* name, bool value,
                     ZQBReader* reader) override;
    void handleBlockControl(talvik2d::Node* node, talvik2d::Node* parent, const char* name, ControlBlock* value,
                            ZQBReader* reader) override;
};

class ControlButtonLoader : public ControlLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(ControlButtonLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleCheck(talvik2d::Node* node, talvik2d::Node* parent, const char* name, bool value,
                     ZQBReader* reader) override;
    void handleString(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                      ZQBReader* reader) override;
    void handleFontTTF(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                       ZQBReader* reader) override;
    void handleFloatScale(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                          ZQBReader* reader) override;
    void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Rgb8Color& value,
                      ZQBReader* reader) override;
    void handleSpriteFrame(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::SpriteFrame* value,
                           ZQBReader* reader) override;
    void handlePoint(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Vec2& value,
                     ZQBReader* reader) override;
    void handleSize(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Size& value,
                    ZQBReader* reader) override;
};

class ZQBFileLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(ZQBFileLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleZQBFile(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::Node* value,
                       ZQBReader* reader) override;
};

class MenuItemLoader : public NodeLoader {
protected:
    void handleBlock(talvik2d::Node* node, talvik2d::Node* parent, const char* name, MenuBlock* value,
                     ZQBReader* reader) override;
    void handleCheck(talvik2d::Node* node, talvik2d::Node* parent, const char* name, bool value,
                     ZQBReader* reader) override;
};

class MenuItemImageLoader : public MenuItemLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(MenuItemImageLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleSpriteFrame(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::SpriteFrame* value,
                           ZQBReader* reader) override;
};

class ParticleSystemQuadLoader : public NodeLoader {
public:
    TALVIK_BUILDER_LOADER_CREATE(ParticleSystemQuadLoader)

protected:
    talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader) override;
    void handleIntegerLabeled(talvik2d::Node* node, talvik2d::Node* parent, const char* name, int value,
                              ZQBReader* reader) override;
    void handlePoint(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Vec2& value,
                     ZQBReader* reader) override;
    void handleFloat(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                     ZQBReader* reader) override;
    void handleInteger(talvik2d::Node* node, talvik2d::Node* parent, const char* name, int value,
                       ZQBReader* reader) override;
    void handleFloatVar(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const FloatPair& value,
                        ZQBReader* reader) override;
    void handleColor4FVar(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const ColorVar& value,
                          ZQBReader* reader) override;
    void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                         const talvik2d::BlendFunc& value, ZQBReader* reader) override;
    void handleTexture(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::Texture2D* value,
                       ZQBReader* reader) override;
};

#undef TALVIK_BUILDER_LOADER_CREATE

} // namespace talvikbuilder
