#include "device/PlistXML.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "device/PropertyList.h"

namespace talvik2d {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

enum class XmlOutcome { Failed, Skipped, Read };

bool isBlank(const char* text) {
    for (; *text; ++text)
        if (!std::strchr(" \t\r\n", *text)) return false;
    return true;
}

// The text of a leaf element: all its text and CDATA runs; comments are ignored, child elements are errors.
bool leafText(const XMLElement* element, std::string& out) {
    out.clear();
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLText* text = child->ToText())
            out += text->Value();
        else if (!child->ToComment())
            return false;
    }
    return true;
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Decimal or 0x-hexadecimal, with a sign; anything outside 64 bits is malformed.
bool parseInteger(const std::string& text, int& out) {
    std::string digits = trimmed(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < digits.size() && (digits[pos] == '-' || digits[pos] == '+')) negative = digits[pos++] == '-';
    int base = 10;
    if (digits.size() - pos > 2 && digits[pos] == '0' && (digits[pos + 1] == 'x' || digits[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= digits.size()) return false;
    uint64_t magnitude = 0;
    for (; pos < digits.size(); ++pos) {
        char c = digits[pos];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0) return false;
        if (magnitude > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (negative && magnitude > (uint64_t(1) << 63)) return false;
    uint64_t bits = negative ? uint64_t(0) - magnitude : magnitude;
    // The 32-bit value of a plain cast: the low word.
    out = static_cast<int>(static_cast<uint32_t>(bits));
    return true;
}

bool parseReal(const std::string& text, double& out) {
    std::string number = trimmed(text);
    if (number.empty()) return false;
    char* end = nullptr;
    double value = std::strtod(number.c_str(), &end);
    if (*end != '\0') return false;
    out = value;
    return true;
}

XmlOutcome readElement(const XMLElement* element, Value& out);

XmlOutcome readDict(const XMLElement* element, Value& out) {
    ValueMap map;
    const XMLElement* pendingKey = nullptr;
    std::string key;
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLText* text = child->ToText()) {
            if (text->CData() || !isBlank(text->Value())) return XmlOutcome::Failed;
            continue;
        }
        const XMLElement* item = child->ToElement();
        if (!item) continue; // comments and the like
        if (!pendingKey) {
            if (std::strcmp(item->Name(), "key") != 0 || !leafText(item, key)) return XmlOutcome::Failed;
            pendingKey = item;
            continue;
        }
        Value value;
        XmlOutcome outcome = readElement(item, value);
        if (outcome == XmlOutcome::Failed) return XmlOutcome::Failed;
        if (outcome == XmlOutcome::Read) map[key] = std::move(value);
        pendingKey = nullptr;
    }
    if (pendingKey) return XmlOutcome::Failed; // a key without its value
    out = Value(std::move(map));
    return XmlOutcome::Read;
}

XmlOutcome readArray(const XMLElement* element, Value& out) {
    ValueVector vector;
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLText* text = child->ToText()) {
            if (text->CData() || !isBlank(text->Value())) return XmlOutcome::Failed;
            continue;
        }
        const XMLElement* item = child->ToElement();
        if (!item) continue;
        Value value;
        XmlOutcome outcome = readElement(item, value);
        if (outcome == XmlOutcome::Failed) return XmlOutcome::Failed;
        if (outcome == XmlOutcome::Read) vector.push_back(std::move(value));
    }
    out = Value(std::move(vector));
    return XmlOutcome::Read;
}

XmlOutcome readElement(const XMLElement* element, Value& out) {
    const char* name = element->Name();
    std::string text;
    if (std::strcmp(name, "dict") == 0) return readDict(element, out);
    if (std::strcmp(name, "array") == 0) return readArray(element, out);
    if (std::strcmp(name, "string") == 0) {
        if (!leafText(element, text)) return XmlOutcome::Failed;
        out = Value(text);
        return XmlOutcome::Read;
    }
    if (std::strcmp(name, "integer") == 0) {
        int value = 0;
        if (!leafText(element, text) || !parseInteger(text, value)) return XmlOutcome::Failed;
        out = Value(value);
        return XmlOutcome::Read;
    }
    if (std::strcmp(name, "real") == 0) {
        double value = 0;
        if (!leafText(element, text) || !parseReal(text, value)) return XmlOutcome::Failed;
        out = Value(value);
        return XmlOutcome::Read;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        if (element->FirstChildElement()) return XmlOutcome::Failed;
        out = Value(name[0] == 't');
        return XmlOutcome::Read;
    }
    if (std::strcmp(name, "data") == 0 || std::strcmp(name, "date") == 0) return XmlOutcome::Skipped;
    return XmlOutcome::Failed;
}

void appendEscaped(const std::string& text, std::string& out) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;"; // a raw one would be folded into the line feed that follows it
            break;
        default:
            out += c;
        }
    }
}

void appendReal(double value, std::string& out) {
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += value > 0 ? "+infinity" : "-infinity";
    } else {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        out += buffer;
    }
}

// XML has no way to carry a NUL character, not even as a reference: such a text fails the write.
bool xmlCanCarry(const std::string& text) { return text.find('\0') == std::string::npos; }

bool writeValue(const Value& value, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    out += indent;
    switch (value.getType()) {
    case Value::Type::INTEGER:
        out += "<integer>" + std::to_string(value.asInt()) + "</integer>\n";
        break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        // The XML form has one kind of real; a float is written with every digit of its exact value.
        out += "<real>";
        appendReal(value.asDouble(), out);
        out += "</real>\n";
        break;
    case Value::Type::BOOLEAN:
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        break;
    case Value::Type::STRING:
        if (!xmlCanCarry(value.asString())) return false;
        out += "<string>";
        appendEscaped(value.asString(), out);
        out += "</string>\n";
        break;
    case Value::Type::VECTOR: {
        out += "<array>\n";
        for (const Value& element : value.asValueVector())
            if (PropertyList::isWritable(element) && !writeValue(element, depth + 1, out)) return false;
        out += indent + "</array>\n";
        break;
    }
    case Value::Type::MAP: {
        out += "<dict>\n";
        for (const auto& entry : value.asValueMap()) {
            if (!PropertyList::isWritableKey(entry.first) || !PropertyList::isWritable(entry.second)) continue;
            if (!xmlCanCarry(entry.first)) return false;
            out += indent + "\t<key>";
            appendEscaped(entry.first, out);
            out += "</key>\n";
            if (!writeValue(entry.second, depth + 1, out)) return false;
        }
        out += indent + "</dict>\n";
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace

bool PlistXML::read(const char* text, size_t size, Value& root) {
    if (!text || size == 0) return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS) return false;
    // One root element and nothing but blanks, comments and declarations around it.
    const XMLElement* element = nullptr;
    for (const XMLNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (const XMLElement* top = node->ToElement()) {
            if (element) return false;
            element = top;
        } else if (const tinyxml2::XMLText* text = node->ToText()) {
            if (!isBlank(text->Value())) return false;
        }
    }
    if (!element) return false;
    if (std::strcmp(element->Name(), "plist") == 0) {
        element = element->FirstChildElement();
        if (!element || element->NextSiblingElement()) return false;
    }
    Value value;
    XmlOutcome outcome = readElement(element, value);
    if (outcome == XmlOutcome::Failed) return false;
    root = std::move(value);
    return true;
}

bool PlistXML::write(const Value& root, std::string& out) {
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n";
    if (!writeValue(root, 0, out)) {
        out.clear();
        return false;
    }
    out += "</plist>\n";
    return true;
}

} // namespace talvik2d
