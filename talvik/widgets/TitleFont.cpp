#include "widgets/TitleFont.h"

#include <algorithm>
#include <cctype>

#include "device/FileUtils.h"
#include "scene/text/Label.h"

namespace talvik2d {
namespace ui {

TitleFontSource switchTitleFont(Label* label, const std::string& fontName, float size, TitleFontSource current) {
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        std::string lower = fontName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find(".fnt") != std::string::npos) {
            label->setBMFontFilePath(fontName, Vec2(), 0);
            return TitleFontSource::BMFONT;
        }
        TTFConfig config = label->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = size;
        label->setTTFConfig(config);
        return TitleFontSource::TTF;
    }
    label->setSystemFontName(fontName);
    if (current == TitleFontSource::TTF) label->requestSystemFontRefresh();
    label->setSystemFontSize(size);
    return TitleFontSource::SYSTEM;
}

bool resizeTitleFont(Label* label, float size, TitleFontSource source) {
    switch (source) {
    case TitleFontSource::SYSTEM:
        label->setSystemFontSize(size);
        return true;
    case TitleFontSource::TTF: {
        TTFConfig config = label->getTTFConfig();
        config.fontSize = size;
        label->setTTFConfig(config);
        return true;
    }
    case TitleFontSource::BMFONT:
        break;
    }
    return false;
}

std::string titleFontName(const Label* label, TitleFontSource source) {
    switch (source) {
    case TitleFontSource::SYSTEM:
        return label->getSystemFontName();
    case TitleFontSource::TTF:
        return label->getTTFConfig().fontFilePath;
    case TitleFontSource::BMFONT:
        return label->getBMFontFilePath();
    }
    return std::string();
}

} // namespace ui
} // namespace talvik2d
