#pragma once

#include <string>
#include <vector>

#include <tinyxml2.h>

#include "runtime/Rgb8Color.h"

namespace talvik2d {
namespace ui {

class RichText;

// Walks parsed rich-text markup and appends one element per text node, image and line break, styled by the
// elements open around it.
class MyXMLVisitor : public tinyxml2::XMLVisitor {
public:
    explicit MyXMLVisitor(RichText* richText);
    ~MyXMLVisitor() override = default;

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;

    // The style of the innermost open elements; the defaults where none sets one.
    std::string getFace() const;
    std::string getURL() const;
    float getFontSize() const;
    Rgb8Color getColor() const;
    bool getBold() const;
    bool getItalics() const;
    bool getUnderline() const;
    bool getStrikethrough() const;

    // Every "&" that starts neither one of the five XML entities nor a numeric reference becomes "&amp;", so
    // "&name;" stays literal text: the parser would otherwise corrupt an unknown entity after a known one.
    static std::string escapeUnknownEntities(const std::string& xml);

private:
    struct MarkupStyle {
        std::string face;
        std::string url;
        float fontSize = -1;
        Rgb8Color color;
        bool hasColor = false;
        bool bold = false;
        bool italics = false;
        bool underline = false;
        bool strikethrough = false;
    };

    bool anyEntrySets(bool MarkupStyle::*flag) const;

    std::vector<MarkupStyle> _styleStack;
    RichText* _richText; // not retained: lives only while the rich text parses
};

} // namespace ui
} // namespace talvik2d
