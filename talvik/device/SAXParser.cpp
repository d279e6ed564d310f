#include "device/SAXParser.h"

#include <cstring>
#include <vector>

#include <tinyxml2.h>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

// Forwards the document walk to the parser's delegator.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        _attributes.clear();
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
            _attributes.push_back(a->Name());
            _attributes.push_back(a->Value());
        }
        _attributes.push_back(nullptr);
        if (SAXDelegator* d = _parser->getDelegator()) d->startElement(_parser, element.Value(), _attributes.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (SAXDelegator* d = _parser->getDelegator()) d->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override {
        const char* s = text.Value();
        if (SAXDelegator* d = _parser->getDelegator()) d->textHandler(_parser, s, std::strlen(s));
        return true;
    }

    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
    // Reused across elements; the delegator sees it only during startElement.
    std::vector<const char*> _attributes;
};

// The XML library turns some character references into a cut value (a reference to 0 ends the text) or
// into bytes that are no UTF-8 (surrogates, values past U+10FFFF): such documents are refused whole.
// Comments and CDATA sections hold no references and are skipped.
bool saxCharacterReferencesAreSound(const char* xml, size_t length) {
    auto startsWith = [&](size_t at, const char* text) {
        const size_t n = std::strlen(text);
        return at + n <= length && std::memcmp(xml + at, text, n) == 0;
    };
    auto skipTo = [&](size_t from, const char* end) {
        for (size_t i = from; i < length; ++i)
            if (startsWith(i, end)) return i + std::strlen(end);
        return length;
    };
    for (size_t i = 0; i < length; ++i) {
        if (xml[i] == '<' && startsWith(i, "<!--")) {
            i = skipTo(i + 4, "-->") - 1;
            continue;
        }
        if (xml[i] == '<' && startsWith(i, "<![CDATA[")) {
            i = skipTo(i + 9, "]]>") - 1;
            continue;
        }
        if (xml[i] != '&' || i + 1 >= length || xml[i + 1] != '#') continue;
        size_t j = i + 2;
        const bool hex = j < length && (xml[j] == 'x' || xml[j] == 'X');
        if (hex) ++j;
        unsigned long value = 0;
        size_t digits = 0;
        for (; j < length && xml[j] != ';'; ++j, ++digits) {
            const char c = xml[j];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || digits > 8) return false;
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        if (j >= length || digits == 0 || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i = j;
    }
    return true;
}

} // namespace

bool SAXParser::init(const char* /*encoding*/) { return true; }

namespace {
// Said in the line of the load that gave the document, or alone where nothing loads it.
void rejected(const std::string& why) {
    if (!LoadReport::explain("SAXParser", "XML rejected: " + why)) log("SAXParser: XML rejected: %s", why.c_str());
}
} // namespace

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    if (!xmlData || dataLength == 0) return false;
    if (!saxCharacterReferencesAreSound(xmlData, dataLength)) {
        rejected("a character reference names no valid character");
        return false;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A document that does not parse delivers nothing: a partial tree would read as a valid, shorter one.
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        rejected(document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) return false;
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

} // namespace talvik2d
