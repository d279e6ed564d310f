#include "scene/graph/SpriteFrameCache.h"

#include <cstdlib>
#include <map>
#include <new>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/LoadReport.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/BraceNotation.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "renderer/NinePatchImageParser.h"
#include "scene/graph/PolygonInfo.h"
#include "scene/graph/SpriteFrame.h"

namespace talvik2d {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

const ValueMap* sheetMapAt(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it != map.end() && it->second.getType() == Value::Type::MAP ? &it->second.asValueMap() : nullptr;
}

// Reads the keys of one frame dictionary, remembering the first key whose value has the wrong type:
// numbers and flags take numbers, flags and texts; geometry texts take texts only. Missing keys read
// as zero, false or "".
class SheetEntryReader {
public:
    SheetEntryReader(const ValueMap& entry, const std::string& frameName) : _entry(entry), _frameName(frameName) {}

    float number(const char* key) {
        const Value* v = find(key);
        if (!v) return 0.0f;
        if (!isScalar(*v)) return reject(key), 0.0f;
        return v->asFloat();
    }
    int integer(const char* key) {
        const Value* v = find(key);
        if (!v) return 0;
        if (!isScalar(*v)) return reject(key), 0;
        return v->asInt();
    }
    bool flag(const char* key) {
        const Value* v = find(key);
        if (!v) return false;
        if (!isScalar(*v)) return reject(key), false;
        return v->asBool();
    }
    std::string text(const char* key) {
        const Value* v = find(key);
        if (!v) return std::string();
        if (v->getType() != Value::Type::STRING) return reject(key), std::string();
        return v->asString();
    }
    bool has(const char* key) const { return _entry.find(key) != _entry.end(); }
    // The texts of an array; a value that is no array, or an element that is no text, is rejected.
    std::vector<std::string> texts(const char* key) {
        std::vector<std::string> out;
        const Value* v = find(key);
        if (!v) return out;
        if (v->getType() != Value::Type::VECTOR) return reject(key), out;
        for (const Value& item : v->asValueVector()) {
            if (item.getType() != Value::Type::STRING) return reject(key), std::vector<std::string>();
            out.push_back(item.asString());
        }
        return out;
    }
    // True when every key read so far had a usable type; otherwise logs the first bad one once.
    bool ok() {
        if (!_badKey.empty() && !_logged) {
            log("SpriteFrameCache: frame \"%s\" has a value of the wrong type under \"%s\", skipped",
                _frameName.c_str(), _badKey.c_str());
            _logged = true;
        }
        return _badKey.empty();
    }

private:
    static bool isScalar(const Value& v) {
        const Value::Type t = v.getType();
        return t != Value::Type::NONE && t != Value::Type::VECTOR && t != Value::Type::MAP &&
               t != Value::Type::INT_KEY_MAP;
    }
    const Value* find(const char* key) const {
        auto it = _entry.find(key);
        return it == _entry.end() ? nullptr : &it->second;
    }
    void reject(const char* key) {
        if (_badKey.empty()) _badKey = key;
    }

    const ValueMap& _entry;
    const std::string& _frameName;
    std::string _badKey;
    bool _logged = false;
};

// The geometry of one frame dictionary in its format, in pixels.
struct SheetFrameGeometry {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

SheetFrameGeometry sheetReadGeometry(SheetEntryReader& reader, int format) {
    SheetFrameGeometry g;
    switch (format) {
    case 0:
        g.rect = Rect(reader.number("x"), reader.number("y"), reader.number("width"), reader.number("height"));
        g.offset = Vec2(reader.number("offsetX"), reader.number("offsetY"));
        g.originalSize = Size(static_cast<float>(std::abs(reader.integer("originalWidth"))),
                              static_cast<float>(std::abs(reader.integer("originalHeight"))));
        break;
    case 1:
    case 2:
        g.rect = parseRectString(reader.text("frame"));
        g.rotated = format == 2 && reader.flag("rotated");
        g.offset = parsePointString(reader.text("offset"));
        g.originalSize = parseSizeString(reader.text("sourceSize"));
        break;
    default: {
        const Size spriteSize = parseSizeString(reader.text("spriteSize"));
        const Rect textureRect = parseRectString(reader.text("textureRect"));
        g.rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        g.rotated = reader.flag("textureRotated");
        g.offset = parsePointString(reader.text("spriteOffset"));
        g.originalSize = parseSizeString(reader.text("spriteSourceSize"));
        break;
    }
    }
    return g;
}

// The sheet's frame format, or -1 (with a log line) when "metadata" or its "format" is unusable.
int sheetFormat(const ValueMap& dictionary) {
    auto meta = dictionary.find("metadata");
    if (meta == dictionary.end()) return 0;
    if (meta->second.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: \"metadata\" is not a dictionary, no frames loaded");
        return -1;
    }
    const ValueMap& metadata = meta->second.asValueMap();
    auto it = metadata.find("format");
    const Value::Type t = it == metadata.end() ? Value::Type::NONE : it->second.getType();
    const bool numeric = t == Value::Type::BYTE || t == Value::Type::INTEGER || t == Value::Type::FLOAT ||
                         t == Value::Type::DOUBLE || t == Value::Type::STRING;
    const int format = it == metadata.end() ? 0 : numeric ? it->second.asInt() : -1;
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: unsupported sheet format %s, no frames loaded",
            it == metadata.end() ? "?" : it->second.asString().c_str());
        return -1;
    }
    return format;
}

const std::map<std::string, Texture2D::PixelFormat>& sheetPixelFormats() {
    using PF = Texture2D::PixelFormat;
    static const std::map<std::string, PF> formats = {
        {"RGBA8888", PF::RGBA8888}, {"RGBA4444", PF::RGBA4444},
        {"RGB5A1", PF::RGB5A1},     {"RGBA5551", PF::RGB5A1},
        {"RGB565", PF::RGB565},     {"A8", PF::A8},
        {"ALPHA", PF::A8},          {"I8", PF::I8},
        {"AI88", PF::AI88},         {"ALPHA_INTENSITY", PF::AI88},
        {"RGB888", PF::RGB888},
    };
    return formats;
}

// The sheet's property list; a sheet the search paths do not find is named.
ValueMap sheetRead(const std::string& sheet) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = LoadReport("SpriteFrameCache").find(sheet);
    if (fullPath.empty()) return ValueMap();
    return files->getValueMapFromFile(fullPath);
}

TextureCache* sheetTextureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache) s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() { safeRelease(s_sharedSpriteFrameCache); }

SpriteFrameCache::~SpriteFrameCache() {
    for (auto& entry : _spriteFrames) entry.second->release();
}

bool SpriteFrameCache::init() {
    _spriteFrames.max_load_factor(1.0f);
    _spriteFrames.reserve(20);
    _spriteFramesAliases.max_load_factor(1.0f);
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

void SpriteFrameCache::insertFrame(const std::string& name, SpriteFrame* frame) {
    frame->retain();
    auto it = _spriteFrames.find(name);
    if (it != _spriteFrames.end()) {
        it->second->release();
        it->second = frame;
    } else {
        _spriteFrames.emplace(name, frame);
    }
}

void SpriteFrameCache::eraseFrame(const std::string& name) {
    auto it = _spriteFrames.find(name);
    if (it == _spriteFrames.end()) return;
    it->second->release();
    _spriteFrames.erase(it);
}

std::string SpriteFrameCache::texturePathForSheet(const ValueMap& dictionary, const std::string& sheet) const {
    if (const ValueMap* metadata = sheetMapAt(dictionary, "metadata")) {
        auto it = metadata->find("textureFileName");
        if (it != metadata->end() && it->second.getType() == Value::Type::STRING && !it->second.asString().empty())
            return FileUtils::getInstance()->fullPathFromRelativeFile(it->second.asString(), sheet);
    }
    // The sheet's own name with ".png"; the dot must belong to the file name, not to a folder.
    const size_t dot = sheet.rfind('.');
    const size_t slash = sheet.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        log("SpriteFrameCache: cannot name a texture for %s (no extension, no \"textureFileName\")", sheet.c_str());
        return std::string();
    }
    return sheet.substr(0, dot) + ".png";
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet) {
    LoadReport report("SpriteFrameCache"); // the sheet, or the texture it names
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = report.find(sheet);
    if (fullPath.empty()) return;
    if (isSpriteFramesWithFileLoaded(sheet)) return;
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    const std::string texturePath = texturePathForSheet(dictionary, sheet);
    if (texturePath.empty()) return;
    loadFramesWithTexturePath(dictionary, texturePath);
    _loadedFileNames.insert(sheet);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFileName) {
    LoadReport report("SpriteFrameCache");
    if (isSpriteFramesWithFileLoaded(sheet)) return;
    const ValueMap dictionary = sheetRead(sheet);
    loadFramesWithTexturePath(dictionary, textureFileName);
    _loadedFileNames.insert(sheet);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, Texture2D* texture) {
    if (isSpriteFramesWithFileLoaded(sheet)) return;
    const ValueMap dictionary = sheetRead(sheet);
    loadFramesFromDictionary(dictionary, texture);
    _loadedFileNames.insert(sheet);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    const ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.c_str(), static_cast<int>(plistContent.size()));
    loadFramesFromDictionary(dictionary, texture);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (!frame) {
        log("SpriteFrameCache: no frame given for \"%s\", nothing added", frameName.c_str());
        return;
    }
    insertFrame(frameName, frame);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& sheet) const {
    return _loadedFileNames.count(sheet) != 0;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto it = _spriteFrames.find(name);
    if (it != _spriteFrames.end()) return it->second;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    const std::string target = alias->second.asString();
    if (target.empty()) return nullptr;
    it = _spriteFrames.find(target);
    return it != _spriteFrames.end() ? it->second : nullptr;
}

void SpriteFrameCache::loadFramesWithTexturePath(const ValueMap& dictionary, const std::string& texturePath) {
    TextureCache* cache = sheetTextureCache();
    if (!cache) return;
    Texture2D* texture = nullptr;
    const ValueMap* metadata = sheetMapAt(dictionary, "metadata");
    auto pixelFormat = metadata ? metadata->find("pixelFormat") : ValueMap::const_iterator();
    const auto& formats = sheetPixelFormats();
    auto format = formats.end();
    if (metadata && pixelFormat != metadata->end() && pixelFormat->second.getType() == Value::Type::STRING)
        format = formats.find(pixelFormat->second.asString());
    if (format != formats.end()) {
        const Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(format->second);
        texture = cache->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(saved);
    } else {
        texture = cache->addImage(texturePath);
    }
    if (texture) loadFramesFromDictionary(dictionary, texture);
}

void SpriteFrameCache::loadFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap* frames = sheetMapAt(dictionary, "frames");
    if (!frames) return;
    if (!texture) {
        log("SpriteFrameCache: no texture for the sheet, no frames loaded");
        return;
    }
    const int format = sheetFormat(dictionary);
    if (format < 0) return;
    Size textureSize;
    if (const ValueMap* metadata = sheetMapAt(dictionary, "metadata")) {
        auto size = metadata->find("size");
        if (size != metadata->end() && size->second.getType() == Value::Type::STRING)
            textureSize = parseSizeString(size->second.asString());
    }
    TextureCache* cache = sheetTextureCache();
    const std::string textureFile = cache ? cache->getTextureFilePath(texture) : std::string();
    Image* image = nullptr;
    bool imageTried = false;
    NinePatchImageParser parser;

    for (const auto& entry : *frames) {
        const std::string& name = entry.first;
        auto existing = _spriteFrames.find(name);
        if (existing != _spriteFrames.end() && existing->second) continue;
        if (entry.second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame \"%s\" is not a dictionary, skipped", name.c_str());
            continue;
        }
        SheetEntryReader reader(entry.second.asValueMap(), name);
        const SheetFrameGeometry g = sheetReadGeometry(reader, format);
        std::vector<std::string> aliases;
        std::string vertices, verticesUV, triangles, anchor, sourceSize;
        const bool hasVertices = format == 3 && reader.has("vertices");
        if (format == 3) {
            aliases = reader.texts("aliases");
            if (hasVertices) {
                vertices = reader.text("vertices");
                verticesUV = reader.text("verticesUV");
                triangles = reader.text("triangles");
                sourceSize = reader.text("spriteSourceSize");
            }
            if (reader.has("anchor")) anchor = reader.text("anchor");
        }
        if (!reader.ok()) continue;

        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, g.rect, g.rotated, g.offset, g.originalSize);
        if (!frame) continue;
        for (const std::string& alias : aliases) _spriteFramesAliases[alias] = Value(name);
        if (hasVertices) {
            std::vector<int> v, uv, indices;
            splitIntegers(vertices, v);
            splitIntegers(verticesUV, uv);
            splitIntegers(triangles, indices);
            // Without a size in the metadata the texture's own size gives the texture coordinates.
            const Size uvSize =
                textureSize.width > 0 && textureSize.height > 0
                    ? textureSize
                    : Size(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
            PolygonInfo polygon;
            if (buildPolygonInfo(uvSize, parseSizeString(sourceSize), v, uv, indices, polygon))
                frame->setPolygonInfo(polygon);
            else
                log("SpriteFrameCache: frame \"%s\" keeps its rectangle", name.c_str());
        }
        if (format == 3 && reader.has("anchor")) frame->setAnchorPoint(parsePointString(anchor));

        if (NinePatchImageParser::isNinePatchImage(name)) {
            if (!imageTried) {
                imageTried = true;
                image = new (std::nothrow) Image();
                if (image && !image->initWithImageFile(textureFile)) {
                    log("SpriteFrameCache: cannot read %s for nine-patch insets", textureFile.c_str());
                    safeRelease(image);
                }
            }
            if (image) {
                parser.setFrameSource(image, frame->getRectInPixels(), frame->isRotated());
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }
        insertFrame(name, frame);
    }
    safeRelease(image);
}

void SpriteFrameCache::splitIntegers(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string piece = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        out.push_back(static_cast<int>(std::strtol(piece.c_str(), nullptr, 10)));
        if (space == std::string::npos) break;
        start = space + 1;
    }
}

bool SpriteFrameCache::buildPolygonInfo(const Size& textureSize, const Size& spriteSize,
                                        const std::vector<int>& vertices, const std::vector<int>& uvs,
                                        const std::vector<int>& indices, PolygonInfo& polygon) {
    const size_t vertCount = vertices.size() / 2;
    if (vertCount == 0 || vertCount > 65536 || uvs.size() < vertCount * 2) {
        log("SpriteFrameCache: polygon of %zu vertices with %zu texture coordinates cannot be drawn", vertCount,
            uvs.size());
        return false;
    }
    for (int index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= vertCount) {
            log("SpriteFrameCache: polygon index %d is outside its %zu vertices", index, vertCount);
            return false;
        }
    }
    const float factor = Director::getInstance()->getContentScaleFactor();
    TriangleList list;
    list.verts = new TexturedVertex[vertCount];
    list.indices = indices.empty() ? nullptr : new unsigned short[indices.size()];
    for (size_t i = 0; i < vertCount; ++i) {
        TexturedVertex& v = list.verts[i];
        v.colors = Rgba8Color(255, 255, 255, 255);
        v.vertices = Vec3(static_cast<float>(vertices[2 * i]) / factor,
                          (spriteSize.height - static_cast<float>(vertices[2 * i + 1])) / factor, 0.0f);
        v.texCoords.u = static_cast<float>(uvs[2 * i]) / textureSize.width;
        v.texCoords.v = static_cast<float>(uvs[2 * i + 1]) / textureSize.height;
    }
    for (size_t i = 0; i < indices.size(); ++i) list.indices[i] = static_cast<unsigned short>(indices[i]);
    list.vertCount = static_cast<int>(vertCount);
    list.indexCount = static_cast<int>(indices.size());
    polygon.adoptTriangles(list);
    polygon.rect = Rect(0, 0, spriteSize.width, spriteSize.height);
    return true;
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& entry : _spriteFrames) entry.second->release();
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();) {
        SpriteFrame* frame = it->second;
        if (frame->getReferenceCount() != 1) {
            ++it;
            continue;
        }
        // A frame of a texture that was never loaded has no insets anywhere; none is loaded to find out.
        if (Texture2D* texture = frame->peekTexture())
            texture->removeSpriteFrameCapInset(frame);
        else
            log("SpriteFrameCache: unused frame \"%s\" has no texture loaded", it->first.c_str());
        frame->release();
        it = _spriteFrames.erase(it);
        removed = true;
    }
    if (removed) _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _spriteFramesAliases.find(name);
    const std::string target = alias != _spriteFramesAliases.end() ? alias->second.asString() : std::string();
    if (!target.empty()) {
        eraseFrame(target);
        _spriteFramesAliases.erase(alias);
    } else {
        eraseFrame(name);
    }
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheet) {
    const ValueMap dictionary = sheetRead(sheet);
    if (dictionary.empty()) return;
    removeFramesOfDictionary(dictionary);
    _loadedFileNames.erase(sheet);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    const ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.c_str(), static_cast<int>(plistContent.size()));
    if (!dictionary.empty()) removeFramesOfDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();) {
        if (it->second->peekTexture() == texture) {
            it->second->release();
            it = _spriteFrames.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeFramesOfDictionary(const ValueMap& dictionary) {
    const ValueMap* frames = sheetMapAt(dictionary, "frames");
    if (!frames) return;
    for (const auto& entry : *frames) eraseFrame(entry.first);
}

bool SpriteFrameCache::reloadTexture(const std::string& sheet) {
    if (!isSpriteFramesWithFileLoaded(sheet)) return false;
    _loadedFileNames.erase(sheet);
    const ValueMap dictionary = sheetRead(sheet);
    const std::string texturePath = texturePathForSheet(dictionary, sheet);
    TextureCache* cache = sheetTextureCache();
    if (texturePath.empty() || !cache) return true;
    if (cache->reloadTexture(texturePath)) {
        if (Texture2D* texture = cache->getTextureForKey(texturePath)) {
            reloadFramesFromDictionary(dictionary, texture);
            _loadedFileNames.insert(sheet);
        }
    }
    return true;
}

void SpriteFrameCache::reloadFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap* frames = sheetMapAt(dictionary, "frames");
    if (!frames) return;
    const int format = sheetFormat(dictionary);
    if (format < 0) return;
    for (const auto& entry : *frames) {
        const std::string& name = entry.first;
        eraseFrame(name);
        if (entry.second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame \"%s\" is not a dictionary, skipped", name.c_str());
            continue;
        }
        SheetEntryReader reader(entry.second.asValueMap(), name);
        const SheetFrameGeometry g = sheetReadGeometry(reader, format);
        const std::vector<std::string> aliases = format == 3 ? reader.texts("aliases") : std::vector<std::string>();
        if (!reader.ok()) continue;
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, g.rect, g.rotated, g.offset, g.originalSize);
        if (!frame) continue;
        for (const std::string& alias : aliases) _spriteFramesAliases[alias] = Value(name);
        insertFrame(name, frame);
    }
}

} // namespace talvik2d
