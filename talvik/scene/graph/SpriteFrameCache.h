#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Value.h"

namespace talvik2d {

class PolygonInfo;
class SpriteFrame;
class Texture2D;

// The process-wide registry of named sprite frames, filled from sprite-sheet property lists (frame
// formats 0 to 3) with aliases, polygon frames and nine-patch insets. Main thread only.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;
    bool init();

    // Each sheet name is read once until a removal clears the loaded set.
    void addSpriteFramesWithFile(const std::string& sheet);
    void addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& sheet, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& sheet) const;

    // The frame of the name, else of the frame the alias stands for; null when neither exists.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& sheet);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // Reloads a loaded sheet's texture and its frames; false when the sheet is not loaded.
    bool reloadTexture(const std::string& sheet);

    // Integers separated by single spaces; an empty or non-numeric piece is 0.
    static void splitIntegers(const std::string& text, std::vector<int>& out);

    size_t getSpriteFrameCount() const { return _spriteFrames.size(); }

protected:
    SpriteFrameCache() = default;

    void loadFramesWithTexturePath(const ValueMap& dictionary, const std::string& texturePath);
    void loadFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture);
    void reloadFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture);
    void removeFramesOfDictionary(const ValueMap& dictionary);
    // False (and a log line) when the lists do not describe a mesh that can be drawn safely.
    bool buildPolygonInfo(const Size& textureSize, const Size& spriteSize, const std::vector<int>& vertices,
                          const std::vector<int>& uvs, const std::vector<int>& indices, PolygonInfo& polygon);
    // The texture named by "metadata"/"textureFileName" or next to the sheet; empty when none can be named.
    std::string texturePathForSheet(const ValueMap& dictionary, const std::string& sheet) const;
    void insertFrame(const std::string& name, SpriteFrame* frame);
    void eraseFrame(const std::string& name);

private:
    std::unordered_map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string> _loadedFileNames;
};

} // namespace talvik2d
