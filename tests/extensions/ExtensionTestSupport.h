#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/ImageCompare.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "runtime/MD5.h"

namespace exttest {

// A fresh directory under the test output folder.
inline std::string freshDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testkit::testOutputDir()) / "extensions" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

inline std::string md5Of(const std::string& bytes) {
    talvik2d::MD5 md5;
    md5.update(bytes.data(), bytes.size());
    return md5.finishHex();
}

// The good and hostile archives and manifests of tools/asset-fixtures.py, made once per process.
inline const std::string& assetFixtures() {
    static const std::string dir = [] {
        const std::string out = freshDir("asset-fixtures");
        const std::string command = "/usr/bin/python3 " TALVIK_FIXTURES_DIR "/../../tools/asset-fixtures.py " + out;
        return std::system(command.c_str()) == 0 ? out : std::string();
    }();
    return dir;
}

// A flat PNG of one colour, or, with a corner radius, a rounded rectangle on transparent ground.
inline std::string picture(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b, int radius = 0) {
    testkit::RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float cx = std::max(0.f, std::max(radius - x - 0.5f, x + 0.5f - (w - radius)));
            const float cy = std::max(0.f, std::max(radius - y - 0.5f, y + 0.5f - (h - radius)));
            const bool inside = radius == 0 || cx * cx + cy * cy <= float(radius * radius);
            uint8_t* p = &image.pixels[static_cast<size_t>((y * w + x) * 4)];
            p[0] = r, p[1] = g, p[2] = b, p[3] = inside ? 255 : 0;
        }
    }
    const std::string path = freshDir("control-pictures-" + name) + name + ".png";
    testkit::writePng(path, image);
    return path;
}

// The colour picker's sheet from tools/colour-picker-sheet.py, made once per process; its directory (holding
// "extensions/") or empty when the script failed.
inline const std::string& colourPickerSheetDir() {
    static const std::string dir = [] {
        const std::string out = freshDir("colour-picker-sheet");
        const std::string command =
            "/usr/bin/python3 " TALVIK_FIXTURES_DIR "/../../tools/colour-picker-sheet.py " + out;
        return std::system(command.c_str()) == 0 ? out : std::string();
    }();
    return dir;
}

// A touch at a GL point (origin bottom left) of a frame of that height, through the director's dispatcher.
inline void sendTouch(talvik2d::EventTouch::EventCode code, talvik2d::Touch* finger, talvik2d::Vec2 gl,
                      int frameHeight) {
    finger->setTouchInfo(finger->getID(), gl.x, static_cast<float>(frameHeight) - gl.y);
    talvik2d::EventTouch event;
    event.setEventCode(code);
    event.setTouches({finger});
    talvik2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace exttest
