#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "editor-support/builder/BuilderTypes.h"
#include "renderer/BlendFunc.h"
#include "runtime/Ref.h"
#include "runtime/Rgb8Color.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"

namespace talvik2d {
class Animation;
class Node;
class SpriteFrame;
class Texture2D;
} // namespace talvik2d

namespace talvikbuilder {

class ZQBReader;

enum class PropertyType {
    Position = 0,
    Size = 1,
    Point = 2,
    PointLock = 3,
    ScaleLock = 4,
    Degrees = 5,
    Integer = 6,
    Float = 7,
    FloatVar = 8,
    Check = 9,
    SpriteFrame = 10,
    Texture = 11,
    Byte = 12,
    Color3 = 13,
    Color4FVar = 14,
    Flip = 15,
    BlendMode = 16,
    FntFile = 17,
    Text = 18,
    FontTTF = 19,
    IntegerLabeled = 20,
    Block = 21,
    Animation = 22,
    ZQBFile = 23,
    String = 24,
    BlockControl = 25,
    FloatScale = 26,
    FloatXY = 27,
};

// A menu-item callback resolved for a selector, with its target (not retained).
struct MenuBlock {
    MenuItemCallback callback;
    talvik2d::Ref* target = nullptr;
};

// A control handler resolved for a selector, its target (not retained) and the control events.
struct ControlBlock {
    ControlCallback callback;
    talvik2d::Ref* target = nullptr;
    int controlEvents = 0;
};

using FloatPair = std::array<float, 2>;
using BoolPair = std::array<bool, 2>;
using ColorVar = std::array<talvik2d::RgbaFloatColor, 2>;

// Creates the node of one record and applies its property block. Loaders of node kinds override createNode
// and the handlers of their property names, passing every other name on to the base.
class NodeLoader : public talvik2d::Ref {
public:
    static NodeLoader* create();
    ~NodeLoader() override = default;

    virtual talvik2d::Node* loadNode(talvik2d::Node* parent, ZQBReader* reader);
    virtual void parseProperties(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual talvik2d::ValueMap& getCustomProperties() { return _customProperties; }

protected:
    virtual talvik2d::Node* createNode(talvik2d::Node* parent, ZQBReader* reader);

    virtual talvik2d::Vec2 parsePosition(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader,
                                         const char* name);
    virtual talvik2d::Vec2 parsePoint(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual talvik2d::Vec2 parsePointLock(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual talvik2d::Size parseSize(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual FloatPair parseScaleLock(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader, const char* name);
    virtual float parseFloat(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual float parseDegrees(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader, const char* name);
    virtual float parseFloatScale(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual int parseInteger(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual int parseIntegerLabeled(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual FloatPair parseFloatVar(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual bool parseCheck(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader, const char* name);
    virtual talvik2d::SpriteFrame* parseSpriteFrame(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader,
                                                    const char* name);
    virtual talvik2d::Animation* parseAnimation(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual talvik2d::Texture2D* parseTexture(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual unsigned char parseByte(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader, const char* name);
    virtual talvik2d::Rgb8Color parseColor3(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader,
                                            const char* name);
    virtual ColorVar parseColor4FVar(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual BoolPair parseFlip(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual talvik2d::BlendFunc parseBlendMode(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual std::string parseFntFile(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual std::string parseString(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual std::string parseText(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual std::string parseFontTTF(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual std::unique_ptr<MenuBlock> parseBlock(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual std::unique_ptr<ControlBlock> parseBlockControl(talvik2d::Node* node, talvik2d::Node* parent,
                                                            ZQBReader* reader);
    virtual talvik2d::Node* parseZQBFile(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);
    virtual FloatPair parseFloatXY(talvik2d::Node* node, talvik2d::Node* parent, ZQBReader* reader);

    virtual void handlePosition(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                                const talvik2d::Vec2& value, ZQBReader* reader);
    virtual void handlePoint(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                             const talvik2d::Vec2& value, ZQBReader* reader);
    virtual void handlePointLock(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                                 const talvik2d::Vec2& value, ZQBReader* reader);
    virtual void handleSize(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const talvik2d::Size& value,
                            ZQBReader* reader);
    virtual void handleScaleLock(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const FloatPair& value,
                                 ZQBReader* reader);
    virtual void handleFloat(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                             ZQBReader* reader);
    virtual void handleDegrees(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                               ZQBReader* reader);
    virtual void handleFloatScale(talvik2d::Node* node, talvik2d::Node* parent, const char* name, float value,
                                  ZQBReader* reader);
    virtual void handleInteger(talvik2d::Node* node, talvik2d::Node* parent, const char* name, int value,
                               ZQBReader* reader);
    virtual void handleIntegerLabeled(talvik2d::Node* node, talvik2d::Node* parent, const char* name, int value,
                                      ZQBReader* reader);
    virtual void handleFloatVar(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const FloatPair& value,
                                ZQBReader* reader);
    virtual void handleFloatXY(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const FloatPair& value,
                               ZQBReader* reader);
    virtual void handleCheck(talvik2d::Node* node, talvik2d::Node* parent, const char* name, bool value,
                             ZQBReader* reader);
    virtual void handleSpriteFrame(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                                   talvik2d::SpriteFrame* value, ZQBReader* reader);
    virtual void handleAnimation(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                                 talvik2d::Animation* value, ZQBReader* reader);
    virtual void handleTexture(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                               talvik2d::Texture2D* value, ZQBReader* reader);
    virtual void handleByte(talvik2d::Node* node, talvik2d::Node* parent, const char* name, unsigned char value,
                            ZQBReader* reader);
    virtual void handleColor3(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                              const talvik2d::Rgb8Color& value, ZQBReader* reader);
    virtual void handleColor4FVar(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const ColorVar& value,
                                  ZQBReader* reader);
    virtual void handleFlip(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const BoolPair& value,
                            ZQBReader* reader);
    virtual void handleBlendMode(talvik2d::Node* node, talvik2d::Node* parent, const char* name,
                                 const talvik2d::BlendFunc& value, ZQBReader* reader);
    virtual void handleFntFile(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                               ZQBReader* reader);
    virtual void handleString(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                              ZQBReader* reader);
    virtual void handleText(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                            ZQBReader* reader);
    virtual void handleFontTTF(talvik2d::Node* node, talvik2d::Node* parent, const char* name, const std::string& value,
                               ZQBReader* reader);
    virtual void handleBlock(talvik2d::Node* node, talvik2d::Node* parent, const char* name, MenuBlock* value,
                             ZQBReader* reader);
    virtual void handleBlockControl(talvik2d::Node* node, talvik2d::Node* parent, const char* name, ControlBlock* value,
                                    ZQBReader* reader);
    virtual void handleZQBFile(talvik2d::Node* node, talvik2d::Node* parent, const char* name, talvik2d::Node* value,
                               ZQBReader* reader);

    void unexpected(const char* name);
    bool isAnimated(ZQBReader* reader, const char* name) const;

    talvik2d::ValueMap _customProperties;
};

// Class names of node records to their loaders (retained; the first registration under a name stays).
class NodeLoaderLibrary : public talvik2d::Ref {
public:
    static NodeLoaderLibrary* getInstance();
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    NodeLoaderLibrary() = default;
    ~NodeLoaderLibrary() override;

    void registerDefaultNodeLoaders();
    void registerNodeLoader(const char* className, NodeLoader* loader);
    NodeLoader* getNodeLoader(const char* className) const;
    void purge(bool releaseNodeLoaders);

private:
    std::map<std::string, NodeLoader*> _nodeLoaders;
};

} // namespace talvikbuilder
