#pragma once

#include <string>
#include <vector>

#include "scene/extras/ExtrasTestSupport.h"

namespace extrastest {

// Tile data of a layer in one of the TMX encodings.
enum class TileEncoding { XML, CSV, BASE64, GZIP, ZLIB };

inline std::string tmxData(const std::vector<uint32_t>& words, TileEncoding encoding) {
    switch (encoding) {
    case TileEncoding::XML: {
        std::string out = "<data>";
        for (uint32_t w : words) out += "<tile gid=\"" + std::to_string(w) + "\"/>";
        return out + "</data>";
    }
    case TileEncoding::CSV: {
        std::string out = "<data encoding=\"csv\">\n";
        for (size_t i = 0; i < words.size(); ++i) out += std::to_string(words[i]) + (i + 1 < words.size() ? "," : "\n");
        return out + "</data>";
    }
    case TileEncoding::BASE64:
        return "<data encoding=\"base64\">\n   " + base64Encode(tileWords(words)) + "\n</data>";
    case TileEncoding::GZIP:
        return "<data encoding=\"base64\" compression=\"gzip\">" + base64Encode(deflateBytes(tileWords(words), true)) +
               "</data>";
    case TileEncoding::ZLIB:
        return "<data encoding=\"base64\" compression=\"zlib\">" + base64Encode(deflateBytes(tileWords(words), false)) +
               "</data>";
    }
    return "";
}

inline std::string tmxLayer(const std::string& name, int w, int h, const std::vector<uint32_t>& words,
                            TileEncoding encoding = TileEncoding::BASE64, const std::string& extra = "") {
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" +
           extra + ">" + tmxData(words, encoding) + "</layer>";
}

// A tileset of 16 x 16 tiles over "tiles.png" (64 x 64 pixels: 4 x 4 tiles).
inline std::string tmxTileset(int firstGid = 1, const std::string& image = "tiles.png") {
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"tiles\" tilewidth=\"16\" tileheight=\"16\"><image source=\"" + image +
           "\" width=\"64\" height=\"64\"/></tileset>";
}

inline std::string tmxMap(const std::string& orientation, int w, int h, int tw, int th, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" +
           std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\">" + body + "</map>\n";
}

// The tile sheet the maps draw from, written once per shard; returns the folder of the maps.
inline std::string tmxFolder() {
    const std::string sheet = extrasPath("tmx/tiles.png");
    writeBytes("tmx/.keep", "");
    EXPECT_TRUE(testkit::writePng(sheet, tileSheetImage(64, 16)));
    return sheet.substr(0, sheet.rfind('/'));
}

} // namespace extrastest
