#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/Rgb8Color.h"
#include "runtime/Vector.h"
#include "scene/graph/Component.h"
#include "widgets/Widget.h"

namespace talvik2d {

class EventListenerTouchAllAtOnce;
class Label;

namespace ui {

// One styled piece of a rich text.
class RichElement : public Ref {
public:
    enum class Type { TextElement = 0, ImageElement = 1, NodeElement = 2, NewLineElement = 3 };

    ~RichElement() override = default;
    bool init(int tag, const Rgb8Color& color, uint8_t opacity);

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Rgb8Color& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    explicit RichElement(Type type) : _type(type) {}

    Type _type;
    int _tag = 0;
    Rgb8Color _color = Rgb8Color(0, 0, 0);
    uint8_t _opacity = 0;
    friend class RichText;
};

class RichElementText : public RichElement {
public:
    enum : uint32_t {
        FLAG_ITALIC = 1 << 0,
        FLAG_BOLD = 1 << 1,
        FLAG_UNDERLINE = 1 << 2,
        FLAG_STRIKETHROUGH = 1 << 3,
        FLAG_LINK = 1 << 4,
    };

    static RichElementText* create(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "");
    bool init(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize, uint32_t flags, const std::string& url);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    uint32_t getFlags() const { return _flags; }
    const std::string& getUrl() const { return _url; }

protected:
    RichElementText() : RichElement(Type::TextElement) {}

    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
    uint32_t _flags = 0;
    std::string _url;
    friend class RichText;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& filePath);
    bool init(int tag, const Rgb8Color& color, uint8_t opacity, const std::string& filePath);

    // -1 keeps the image's own extent.
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const std::string& getFilePath() const { return _filePath; }

protected:
    RichElementImage() : RichElement(Type::ImageElement) {}

    std::string _filePath;
    int _width = -1;
    int _height = -1;
    friend class RichText;
};

class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Rgb8Color& color, uint8_t opacity, Node* customNode);
    bool init(int tag, const Rgb8Color& color, uint8_t opacity, Node* customNode);
    ~RichElementCustomNode() override;

    Node* getCustomNode() const { return _customNode; }

protected:
    RichElementCustomNode() : RichElement(Type::NodeElement) {}

    Node* _customNode = nullptr;
    friend class RichText;
};

class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Rgb8Color& color, uint8_t opacity);

protected:
    RichElementNewLine() : RichElement(Type::NewLineElement) {}
};

// Opens a link's URL when a touch ends on the node it watches.
class ListenerComponent : public Component {
public:
    static ListenerComponent* create(Node* parent, const std::string& url);
    ~ListenerComponent() override;

    const std::string& getUrl() const { return _url; }
    void handleTouchesEnded(const std::vector<Touch*>& touches, Event* event);

    // Links may come from server text: only web addresses are handed to the URL opener.
    static bool isOpenableUrl(const std::string& url);

private:
    ListenerComponent(Node* parent, const std::string& url);

    Node* _parent; // not retained: the component belongs to it
    std::string _url;
    KeptListener<EventListenerTouchAllAtOnce> _touchListener;
};

// Styled text runs, images, nodes and line breaks laid out in rows, wrapped inside the widget's width or, when
// it follows its renderer size, unwrapped.
class RichText : public Widget {
public:
    enum class WrapMode { BY_WORD = 0, BY_CHARACTER = 1 };

    static RichText* create();
    static RichText* createWithXML(const std::string& xml);
    ~RichText() override;

    bool init() override { return Widget::init(); }
    bool initWithXML(const std::string& xml);

    // Out-of-range indexes change nothing.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const std::vector<RichElement*>& getElements() const { return _elements; }

    void setWrapMode(WrapMode mode);
    WrapMode getWrapMode() const { return _wrapMode; }
    void setVerticalSpace(float space) { _verticalSpace = space; }
    float getVerticalSpace() const { return _verticalSpace; }
    // Wrapped rows are also rebuilt for a new size: a text formatted early (asked for its size before the script
    // sized it) would otherwise keep rows of the old width.
    bool isFormatDirty() const { return _formatDirty || (!_ignoreSize && !_customSize.equals(_formattedSize)); }

    void formatText();
    // Formats first when an element, the wrap mode or the size following changed since the last format.
    const Size& getContentSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override { return "RichText"; }

protected:
    RichText() = default;

    void initRenderer() override {}
    void adaptRenderers() override { formatText(); }

private:
    struct TextStyle {
        std::string fontName;
        float fontSize = 0;
        uint32_t flags = 0;
        std::string url;
        Rgb8Color color;
        uint8_t opacity = 255;
    };

    // A label of the text in the style's font with its flags; null when the font cannot be had.
    static Label* makeLabel(const std::string& text, const TextStyle& style);
    // Colour, opacity and link applied, then into the last row.
    void appendLabel(Label* label, const TextStyle& style);
    void startNewRow();
    void appendToRow(Node* node);
    void layoutTextElement(const std::string& text, const TextStyle& style);
    // The label that measures runs of that style during one formatting.
    Label* probeFor(const TextStyle& style);
    void layoutImageElement(const std::string& filePath, int width, int height);
    void layoutNodeElement(Node* node);
    void placeRows();
    // Split positions count characters; starts holds the byte offset of each character of the text, fit the most
    // characters whose label fits the room left in the row.
    static size_t splitPositionByWord(const std::string& text, const std::vector<size_t>& starts, size_t fit,
                                      bool startsRow);
    static size_t longestFittingPrefix(Label* probe, const std::string& text, const std::vector<size_t>& starts,
                                       float room);

    bool _formatDirty = true;
    Size _formattedSize; // the custom size the wrapped rows were built for
    std::vector<RichElement*> _elements;
    std::vector<Vector<Node*>*> _rows;
    std::map<std::string, Label*> _probes;
    float _lineSpaceLeft = 0;
    float _verticalSpace = 0;
    WrapMode _wrapMode = WrapMode::BY_WORD;
};

} // namespace ui
} // namespace talvik2d
