#include "widgets/RichText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

#include "device/Application.h"
#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/Touch.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

namespace talvik2d {
namespace ui {

namespace {

template <class T, class... Args> T* createAutoreleased(T* made, Args&&... args) {
    if (made && made->init(std::forward<Args>(args)...)) {
        made->autorelease();
        return made;
    }
    delete made;
    return nullptr;
}

// Byte offset of every character. A byte that starts no valid sequence counts as one character, so malformed
// text is still cut between bytes that belong together.
std::vector<size_t> characterStarts(const std::string& text) {
    std::vector<size_t> starts;
    starts.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        starts.push_back(i);
        const unsigned char b = static_cast<unsigned char>(text[i]);
        size_t n = 1;
        if ((b & 0xE0) == 0xC0)
            n = 2;
        else if ((b & 0xF0) == 0xE0)
            n = 3;
        else if ((b & 0xF8) == 0xF0)
            n = 4;
        if (i + n > size) n = 1;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                n = 1;
                break;
            }
        }
        i += n;
    }
    return starts;
}

// The byte offset where character index ends (the text's size past the last one).
size_t byteOffset(const std::vector<size_t>& starts, size_t characters, size_t textSize) {
    return characters < starts.size() ? starts[characters] : textSize;
}

bool isAsciiByte(const std::string& text, const std::vector<size_t>& starts, size_t index) {
    const size_t end = byteOffset(starts, index + 1, text.size());
    return end - starts[index] == 1 && static_cast<unsigned char>(text[starts[index]]) < 0x80;
}

// Word letters are ASCII letters and digits; every other character separates words.
bool isLetter(const std::string& text, const std::vector<size_t>& starts, size_t index) {
    return isAsciiByte(text, starts, index) && std::isalnum(static_cast<unsigned char>(text[starts[index]]));
}

bool isAsciiSpace(const std::string& text, const std::vector<size_t>& starts, size_t index) {
    return isAsciiByte(text, starts, index) && std::isspace(static_cast<unsigned char>(text[starts[index]]));
}

// How far a node moves the next one along its row. A label's width ends at its last letter, so a run that ends in
// white space is as wide as its pen's travel, or "Go " and "bold" would meet as "Gobold".
float advanceOf(Node* node) {
    const float width = node->getContentSize().width;
    auto* label = dynamic_cast<Label*>(node);
    if (!label) return width;
    const std::string& text = label->getString();
    if (text.empty() || !std::isspace(static_cast<unsigned char>(text.back()))) return width;
    return std::max(width, label->getLastLineAdvance());
}

// An image node scaled to the requested extents (-1 keeps its own); null when the image does not load.
Sprite* makeImage(const std::string& filePath, int width, int height) {
    LoadReport report("RichText");
    Sprite* sprite = Sprite::create(filePath);
    if (!sprite) return nullptr;
    if (width != -1 || height != -1) {
        const Size size = sprite->getContentSize();
        if (width != -1 && size.width > 0) sprite->setScaleX(width / size.width);
        if (height != -1 && size.height > 0) sprite->setScaleY(height / size.height);
        sprite->setContentSize(Size(size.width * sprite->getScaleX(), size.height * sprite->getScaleY()));
    }
    return sprite;
}

} // namespace

// ---- elements ----

bool RichElement::init(int tag, const Rgb8Color& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags,
                                         const std::string& url) {
    return createAutoreleased(new (std::nothrow) RichElementText(), tag, color, opacity, text, fontName, fontSize,
                              flags, url);
}

bool RichElementText::init(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags, const std::string& url) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _flags = flags;
    _url = url;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Rgb8Color& color, uint8_t opacity,
                                           const std::string& filePath) {
    return createAutoreleased(new (std::nothrow) RichElementImage(), tag, color, opacity, filePath);
}

bool RichElementImage::init(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& filePath) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _filePath = filePath;
    _width = -1;
    _height = -1;
    return true;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Rgb8Color& color, uint8_t opacity,
                                                     Node* customNode) {
    return createAutoreleased(new (std::nothrow) RichElementCustomNode(), tag, color, opacity, customNode);
}

bool RichElementCustomNode::init(int tag, const Rgb8Color& color, uint8_t opacity, Node* customNode) {
    if (!RichElement::init(tag, color, opacity)) return false;
    if (customNode) customNode->retain();
    if (_customNode) _customNode->release();
    _customNode = customNode;
    return true;
}

RichElementCustomNode::~RichElementCustomNode() {
    if (_customNode) _customNode->release();
}

RichElementNewLine* RichElementNewLine::create(int tag, const Rgb8Color& color, uint8_t opacity) {
    auto* element = new (std::nothrow) RichElementNewLine();
    if (!element) return nullptr;
    element->RichElement::init(tag, color, opacity);
    element->autorelease();
    return element;
}

// ---- links ----

ListenerComponent::ListenerComponent(Node* parent, const std::string& url) : _parent(parent), _url(url) {
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    _touchListener.keep(dispatcher, EventListenerTouchAllAtOnce::create());
    if (!_touchListener) return;
    _touchListener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
        handleTouchesEnded(touches, event);
    };
    if (dispatcher) dispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), parent);
}

ListenerComponent* ListenerComponent::create(Node* parent, const std::string& url) {
    auto* component = new (std::nothrow) ListenerComponent(parent, url);
    if (component) component->autorelease();
    return component;
}

ListenerComponent::~ListenerComponent() {
    if (!_touchListener) return;
    // A dispatch under way may still hold the listener: it must not reach this component.
    _touchListener->onTouchesEnded = nullptr;
    // From the dispatcher it joined: at exit the director may be gone, and asking for it would make a new one.
    _touchListener.reset();
}

bool ListenerComponent::isOpenableUrl(const std::string& url) {
    auto hasScheme = [&url](const char* scheme) {
        const size_t n = std::char_traits<char>::length(scheme);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        }
        return true;
    };
    return hasScheme("http://") || hasScheme("https://");
}

void ListenerComponent::handleTouchesEnded(const std::vector<Touch*>& touches, Event* /*event*/) {
    if (!_parent) return;
    const Size& size = _parent->getContentSize();
    const Rect box(0, 0, size.width, size.height);
    for (Touch* touch : touches) {
        if (!touch || !box.containsPoint(_parent->convertTouchToNodeSpace(touch))) continue;
        if (!isOpenableUrl(_url)) continue;
        if (Application* application = Application::getInstance()) application->openURL(_url);
    }
}

// ---- rich text ----

RichText* RichText::create() { return createAutoreleased(new (std::nothrow) RichText()); }

RichText::~RichText() {
    for (RichElement* element : _elements) element->release();
    _elements.clear();
    for (Vector<Node*>* row : _rows) delete row;
}

namespace {

// A custom node is shown as a child of the text: the text itself or a node above it would hold itself.
bool canShow(const RichText* text, const RichElement* element, const char* caller) {
    auto* custom = dynamic_cast<const RichElementCustomNode*>(element);
    return !custom || canHoldNode(text, custom->getCustomNode(), caller);
}

} // namespace

void RichText::insertElement(RichElement* element, int index) {
    if (!element || index < 0 || static_cast<size_t>(index) > _elements.size()) return;
    if (!canShow(this, element, "RichText::insertElement")) return;
    element->retain();
    _elements.insert(_elements.begin() + index, element);
    _formatDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    if (!element || !canShow(this, element, "RichText::pushBackElement")) return;
    element->retain();
    _elements.push_back(element);
    _formatDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _elements.size()) return;
    RichElement* element = _elements[index];
    _elements.erase(_elements.begin() + index);
    element->release();
    _formatDirty = true;
}

void RichText::removeElement(RichElement* element) {
    auto it = std::find(_elements.begin(), _elements.end(), element);
    if (it != _elements.end()) {
        _elements.erase(it);
        element->release();
    }
    _formatDirty = true;
}

void RichText::setWrapMode(WrapMode mode) {
    if (mode == _wrapMode) return;
    _wrapMode = mode;
    _formatDirty = true;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize != ignore) _formatDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

Label* RichText::makeLabel(const std::string& text, const TextStyle& style) {
    Label* label = FileUtils::getInstance()->isFileExist(style.fontName)
                       ? Label::createWithTTF(text, style.fontName, style.fontSize, Size(0, 0), TextHAlignment::LEFT,
                                              TextVAlignment::TOP)
                       : Label::createWithSystemFont(text, style.fontName, style.fontSize, Size(0, 0),
                                                     TextHAlignment::LEFT, TextVAlignment::TOP);
    if (!label) return nullptr;
    if (style.flags & RichElementText::FLAG_ITALIC) label->enableItalics();
    if (style.flags & RichElementText::FLAG_BOLD) label->enableBold();
    if (style.flags & RichElementText::FLAG_UNDERLINE) label->enableUnderline();
    if (style.flags & RichElementText::FLAG_STRIKETHROUGH) label->enableStrikethrough();
    return label;
}

void RichText::appendLabel(Label* label, const TextStyle& style) {
    label->setColor(style.color);
    label->setOpacity(style.opacity);
    if (style.flags & RichElementText::FLAG_LINK) {
        if (ListenerComponent* link = ListenerComponent::create(label, style.url)) label->addComponent(link);
    }
    appendToRow(label);
}

void RichText::startNewRow() {
    _lineSpaceLeft = _customSize.width;
    auto* row = new (std::nothrow) Vector<Node*>();
    if (row) _rows.push_back(row);
}

void RichText::appendToRow(Node* node) {
    if (!_rows.empty()) _rows.back()->pushBack(node);
}

namespace {
// Takes the element's glyph area from what the rich text's labels may still cover; an element past it is left
// out (logged once a format).
bool takeTextArea(const RichElementText& text, double* left) {
    const double size = std::isfinite(text.getFontSize()) ? std::fabs(double(text.getFontSize())) : 0.0;
    const double area = size * size * double(std::max<size_t>(1, characterStarts(text.getText()).size()));
    if (area <= *left) {
        *left -= area;
        return true;
    }
    if (*left >= 0)
        log("RichText: text elements past %lld of glyph area (font size squared a letter) are left out",
            static_cast<long long>(limits::RICH_TEXT_AREA));
    *left = -1;
    return false;
}
} // namespace

void RichText::formatText() {
    if (!isFormatDirty()) return;
    // Cleared first: the size asked for while the rows are built is the one being made, not a new format.
    _formatDirty = false;
    _formattedSize = _customSize;
    removeAllProtectedChildren();
    for (Vector<Node*>* row : _rows) delete row;
    _rows.clear();
    startNewRow();
    double areaLeft = double(limits::RICH_TEXT_AREA);
    for (RichElement* element : _elements) {
        switch (element->_type) {
        case RichElement::Type::TextElement: {
            auto* text = static_cast<RichElementText*>(element);
            if (!takeTextArea(*text, &areaLeft)) break;
            const TextStyle style{text->_fontName, text->_fontSize, text->_flags,
                                  text->_url,      text->_color,    text->_opacity};
            if (_ignoreSize) {
                if (Label* label = makeLabel(text->_text, style)) appendLabel(label, style);
            } else {
                layoutTextElement(text->_text, style);
            }
            break;
        }
        case RichElement::Type::ImageElement: {
            auto* image = static_cast<RichElementImage*>(element);
            if (_ignoreSize) {
                if (Sprite* sprite = makeImage(image->_filePath, image->_width, image->_height)) {
                    sprite->setColor(image->_color);
                    sprite->setOpacity(image->_opacity);
                    appendToRow(sprite);
                }
            } else {
                layoutImageElement(image->_filePath, image->_width, image->_height);
            }
            break;
        }
        case RichElement::Type::NodeElement: {
            auto* custom = static_cast<RichElementCustomNode*>(element);
            Node* node = custom->_customNode;
            if (!node) break;
            if (_ignoreSize) {
                node->setColor(custom->_color);
                node->setOpacity(custom->_opacity);
                appendToRow(node);
            } else {
                layoutNodeElement(node);
            }
            break;
        }
        case RichElement::Type::NewLineElement:
            startNewRow();
            break;
        }
    }
    for (auto& probe : _probes) {
        if (probe.second) probe.second->release();
    }
    _probes.clear();
    placeRows();
}

const Size& RichText::getContentSize() const {
    // A layout (or a script) that asks before the first draw gets the formatted size: formatting is lazy, so
    // its rows would otherwise be placed over an empty text.
    if (isFormatDirty()) const_cast<RichText*>(this)->formatText();
    return _contentSize;
}

size_t RichText::longestFittingPrefix(Label* probe, const std::string& text, const std::vector<size_t>& starts,
                                      float room) {
    const size_t count = starts.size();
    auto fits = [&](size_t characters) {
        probe->setString(text.substr(0, byteOffset(starts, characters, text.size())));
        return probe->getContentSize().width <= room;
    };
    if (!(room >= 0)) return 0;
    // Gallop from a short run, then halve: only prefixes about a row long are ever measured.
    size_t good = 0;
    size_t bad = count + 1;
    size_t step = 32;
    while (good < count) {
        const size_t next = std::min(count, good + step);
        if (!fits(next)) {
            bad = next;
            break;
        }
        good = next;
        step *= 2;
    }
    while (bad - good > 1) {
        const size_t middle = good + (bad - good) / 2;
        if (fits(middle))
            good = middle;
        else
            bad = middle;
    }
    return good;
}

size_t RichText::splitPositionByWord(const std::string& text, const std::vector<size_t>& starts, size_t fit,
                                     bool startsRow) {
    const size_t count = starts.size();
    bool separated = false;
    for (size_t i = 0; i < count && !separated; ++i) separated = !isLetter(text, starts, i);
    if (!separated) return startsRow ? count : 0;
    // From the end, the last separator whose head fits; a first word alone stays whole on an empty row.
    size_t p = count - 1;
    while (true) {
        size_t q = p;
        while (q > 1 && isLetter(text, starts, q - 1)) --q;
        if (q <= 1) {
            if (!startsRow) return 0;
            return p == count - 1 && isLetter(text, starts, p) ? count : p;
        }
        q -= 1;
        if (q <= fit) return q;
        p = q;
    }
}

Label* RichText::probeFor(const TextStyle& style) {
    const std::string key = style.fontName + '\n' + std::to_string(style.fontSize) + '\n' +
                            std::to_string(style.flags & ~static_cast<uint32_t>(RichElementText::FLAG_LINK));
    auto it = _probes.find(key);
    if (it != _probes.end()) return it->second;
    Label* probe = makeLabel("", style);
    if (probe) {
        probe->setMeasuringOnly(true);
        probe->retain();
    }
    _probes.emplace(key, probe);
    return probe;
}

void RichText::layoutTextElement(const std::string& whole, const TextStyle& style) {
    // Measuring happens on one label per style, which keeps its buffers from row to row; each row gets a label of
    // its own.
    Label* probe = probeFor(style);
    if (!probe) return;
    std::string text = whole;
    while (true) {
        const std::vector<size_t> starts = characterStarts(text);
        const size_t count = starts.size();
        const float room = _lineSpaceLeft;
        const size_t fit = count == 0 ? 0 : longestFittingPrefix(probe, text, starts, room);
        const bool startsRow = _rows.empty() || _rows.back()->empty() || room == _customSize.width;
        size_t p = count;
        if (fit < count) {
            p = _wrapMode == WrapMode::BY_CHARACTER ? fit : splitPositionByWord(text, starts, fit, startsRow);
            // A row narrower than one character still takes one, or the same text would come back forever.
            if (startsRow && p == 0) p = 1;
        }
        if (p >= count) {
            // All of it on this row: it fits, or it is a first word (or character) wider than the row.
            Label* label = makeLabel(text, style);
            if (!label) return;
            _lineSpaceLeft -= advanceOf(label);
            appendLabel(label, style);
            return;
        }
        const size_t skip = isAsciiSpace(text, starts, p) ? 1 : 0;
        if (p > 0) {
            if (Label* label = makeLabel(text.substr(0, byteOffset(starts, p, text.size())), style))
                appendLabel(label, style);
        }
        startNewRow();
        text = text.substr(byteOffset(starts, p + skip, text.size()));
    }
}

void RichText::layoutImageElement(const std::string& filePath, int width, int height) {
    if (Sprite* sprite = makeImage(filePath, width, height)) layoutNodeElement(sprite);
}

void RichText::layoutNodeElement(Node* node) {
    const float width = node->getContentSize().width;
    _lineSpaceLeft -= width;
    if (_lineSpaceLeft < 0) {
        startNewRow();
        appendToRow(node);
        _lineSpaceLeft -= width;
    } else {
        appendToRow(node);
    }
}

void RichText::placeRows() {
    if (_ignoreSize) {
        float totalWidth = 0;
        float y = 0;
        for (Vector<Node*>* row : _rows) {
            float x = 0;
            float rowHeight = 0;
            for (Node* node : *row) {
                node->setAnchorPoint(Vec2(0, 0));
                node->setPosition(x, y);
                addProtectedChild(node, 1);
                const float advance = advanceOf(node);
                x += advance;
                totalWidth += advance;
                rowHeight = std::max(rowHeight, node->getContentSize().height);
            }
            y -= rowHeight;
        }
        ProtectedNode::setContentSize(Size(totalWidth, -y));
    } else {
        std::vector<float> heights;
        heights.reserve(_rows.size());
        for (Vector<Node*>* row : _rows) {
            float rowHeight = 0;
            for (Node* node : *row) rowHeight = std::max(rowHeight, node->getContentSize().height);
            heights.push_back(rowHeight);
        }
        float y = _customSize.height;
        for (size_t i = 0; i < _rows.size(); ++i) {
            y -= heights[i] + _verticalSpace;
            float x = 0;
            for (Node* node : *_rows[i]) {
                node->setAnchorPoint(Vec2(0, 0));
                node->setPosition(x, y);
                addProtectedChild(node, 1);
                x += advanceOf(node);
            }
        }
    }
    for (Vector<Node*>* row : _rows) delete row;
    _rows.clear();
    fitContentSizeToTexture(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

} // namespace ui
} // namespace talvik2d
