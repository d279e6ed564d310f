#include "widgets/RichTextMarkup.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "widgets/RichText.h"

namespace talvik2d {
namespace ui {

namespace {

constexpr size_t kDefaultStyleEntries = 20;
const char* const kDefaultFace = "fonts/Marker Felt.ttf";
constexpr float kDefaultFontSize = 12;

// Tags that push a style entry when they open and pop it when they close.
bool isStyleTag(const char* name) {
    for (const char* tag : {"font", "i", "b", "del", "u", "small", "big", "a"}) {
        if (std::strcmp(name, tag) == 0) return true;
    }
    return false;
}

// "#rrggbb"; anything else reads as white.
Rgb8Color parseColor(const char* text) {
    const Rgb8Color white(255, 255, 255);
    if (std::strlen(text) != 7 || text[0] != '#') return white;
    unsigned channels[3];
    for (int c = 0; c < 3; ++c) {
        const char pair[3] = {text[1 + 2 * c], text[2 + 2 * c], 0};
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return white;
        channels[c] = static_cast<unsigned>(std::strtoul(pair, nullptr, 16));
    }
    return Rgb8Color(static_cast<uint8_t>(channels[0]), static_cast<uint8_t>(channels[1]),
                     static_cast<uint8_t>(channels[2]));
}

// The leading decimal number of an attribute; false when it starts with none or is not finite.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && std::isfinite(value);
}

bool isEntityNameChar(char c) {
    return !std::isspace(static_cast<unsigned char>(c)) && c != '&' && c != ';' && c != '<' && c != '>' && c != '"' &&
           c != '\'';
}

bool isKnownReference(const std::string& name) {
    for (const char* entity : {"amp", "lt", "gt", "quot", "apos"}) {
        if (name == entity) return true;
    }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const size_t first = hex ? 2 : 1;
    if (first >= name.size()) return false;
    for (size_t i = first; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (hex ? !std::isxdigit(c) : !std::isdigit(c)) return false;
    }
    return true;
}

} // namespace

std::string MyXMLVisitor::escapeUnknownEntities(const std::string& xml) {
    std::string out;
    out.reserve(xml.size() + 16);
    size_t i = 0;
    const size_t size = xml.size();
    while (i < size) {
        // Comments and character data keep their text as written.
        bool skipped = false;
        for (const auto& section : {std::make_pair("<!--", "-->"), std::make_pair("<![CDATA[", "]]>")}) {
            const size_t open = std::strlen(section.first);
            if (xml.compare(i, open, section.first) != 0) continue;
            const size_t close = xml.find(section.second, i + open);
            const size_t end = close == std::string::npos ? size : close + std::strlen(section.second);
            out.append(xml, i, end - i);
            i = end;
            skipped = true;
            break;
        }
        if (skipped) continue;
        if (xml[i] != '&') {
            out.push_back(xml[i++]);
            continue;
        }
        size_t end = i + 1;
        while (end < size && isEntityNameChar(xml[end])) ++end;
        out.push_back('&');
        if (end >= size || xml[end] != ';' || !isKnownReference(xml.substr(i + 1, end - i - 1))) out.append("amp;");
        ++i;
    }
    return out;
}

MyXMLVisitor::MyXMLVisitor(RichText* richText) : _styleStack(kDefaultStyleEntries), _richText(richText) {}

std::string MyXMLVisitor::getFace() const {
    for (auto it = _styleStack.rbegin(); it != _styleStack.rend(); ++it) {
        if (!it->face.empty()) return it->face;
    }
    return kDefaultFace;
}

std::string MyXMLVisitor::getURL() const {
    for (auto it = _styleStack.rbegin(); it != _styleStack.rend(); ++it) {
        if (!it->url.empty()) return it->url;
    }
    return std::string();
}

float MyXMLVisitor::getFontSize() const {
    for (auto it = _styleStack.rbegin(); it != _styleStack.rend(); ++it) {
        if (it->fontSize != -1) return it->fontSize;
    }
    return kDefaultFontSize;
}

Rgb8Color MyXMLVisitor::getColor() const {
    for (auto it = _styleStack.rbegin(); it != _styleStack.rend(); ++it) {
        if (it->hasColor) return it->color;
    }
    return Rgb8Color(255, 255, 255);
}

bool MyXMLVisitor::anyEntrySets(bool MarkupStyle::*flag) const {
    for (const MarkupStyle& style : _styleStack)
        if (style.*flag) return true;
    return false;
}

bool MyXMLVisitor::getBold() const { return anyEntrySets(&MarkupStyle::bold); }
bool MyXMLVisitor::getItalics() const { return anyEntrySets(&MarkupStyle::italics); }
bool MyXMLVisitor::getUnderline() const { return anyEntrySets(&MarkupStyle::underline); }
bool MyXMLVisitor::getStrikethrough() const { return anyEntrySets(&MarkupStyle::strikethrough); }

bool MyXMLVisitor::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* /*first*/) {
    const char* name = element.Name();
    if (!name) return true;
    double number = 0;
    if (std::strcmp(name, "img") == 0) {
        const char* src = element.Attribute("src");
        if (!src) return true;
        RichElementImage* image = RichElementImage::create(0, getColor(), 255, src);
        if (!image) return true;
        if (const char* height = element.Attribute("height")) {
            if (parseNumber(height, number)) image->setHeight(std::atoi(height));
        }
        if (const char* width = element.Attribute("width")) {
            if (parseNumber(width, number)) image->setWidth(std::atoi(width));
        }
        _richText->pushBackElement(image);
        return true;
    }
    if (std::strcmp(name, "br") == 0) {
        if (RichElementNewLine* line = RichElementNewLine::create(0, getColor(), 255)) _richText->pushBackElement(line);
        return true;
    }
    if (!isStyleTag(name)) return true;
    MarkupStyle style;
    if (std::strcmp(name, "font") == 0) {
        if (const char* size = element.Attribute("size")) {
            if (parseNumber(size, number)) style.fontSize = static_cast<float>(number);
        }
        if (const char* color = element.Attribute("color")) {
            style.color = parseColor(color);
            style.hasColor = true;
        }
        if (const char* face = element.Attribute("face")) style.face = face;
    } else if (std::strcmp(name, "b") == 0) {
        style.bold = true;
    } else if (std::strcmp(name, "i") == 0) {
        style.italics = true;
    } else if (std::strcmp(name, "del") == 0) {
        style.strikethrough = true;
    } else if (std::strcmp(name, "u") == 0) {
        style.underline = true;
    } else if (std::strcmp(name, "small") == 0) {
        style.fontSize = getFontSize() * 0.8f;
    } else if (std::strcmp(name, "big") == 0) {
        style.fontSize = getFontSize() * 1.25f;
    } else if (std::strcmp(name, "a") == 0) {
        style.color = Rgb8Color(0, 0, 255);
        style.hasColor = true;
        style.underline = true;
        if (const char* href = element.Attribute("href")) style.url = href;
    }
    _styleStack.push_back(style);
    return true;
}

bool MyXMLVisitor::VisitExit(const tinyxml2::XMLElement& element) {
    const char* name = element.Name();
    if (name && isStyleTag(name) && !_styleStack.empty()) _styleStack.pop_back();
    return true;
}

bool MyXMLVisitor::Visit(const tinyxml2::XMLText& text) {
    const char* value = text.Value();
    uint32_t flags = 0;
    if (getItalics()) flags |= RichElementText::FLAG_ITALIC;
    if (getBold()) flags |= RichElementText::FLAG_BOLD;
    if (getUnderline()) flags |= RichElementText::FLAG_UNDERLINE;
    if (getStrikethrough()) flags |= RichElementText::FLAG_STRIKETHROUGH;
    const std::string url = getURL();
    if (!url.empty()) flags |= RichElementText::FLAG_LINK;
    RichElementText* element =
        RichElementText::create(0, getColor(), 255, value ? value : "", getFace(), getFontSize(), flags, url);
    if (element) _richText->pushBackElement(element);
    return true;
}

bool RichText::initWithXML(const std::string& xml) {
    if (!Widget::init()) return false;
    const std::string document =
        "<font face=\"Verdana\" size=\"12\" color=\"#ffffff\">" + MyXMLVisitor::escapeUnknownEntities(xml) + "</font>";
    tinyxml2::XMLDocument parsed(true, tinyxml2::PRESERVE_WHITESPACE);
    if (parsed.Parse(document.c_str(), document.size()) != tinyxml2::XML_SUCCESS) return false;
    MyXMLVisitor visitor(this);
    parsed.Accept(&visitor);
    return true;
}

RichText* RichText::createWithXML(const std::string& xml) {
    auto* richText = new (std::nothrow) RichText();
    if (richText && richText->initWithXML(xml)) {
        richText->autorelease();
        return richText;
    }
    delete richText;
    return nullptr;
}

} // namespace ui
} // namespace talvik2d
