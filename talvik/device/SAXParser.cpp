#include "device/SAXParser.h"

#include <cstring>
#include <vector>

#include <tinyxml2.h>

#include "device/FileUtils.h"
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

} // namespace

bool SAXParser::init(const char* /*encoding*/) { return true; }

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    if (!xmlData || dataLength == 0) return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A document that does not parse delivers nothing: a partial tree would read as a valid, shorter one.
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        log("SAXParser: XML rejected: %s", document.ErrorStr());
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
