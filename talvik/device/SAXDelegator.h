#pragma once

#include <cstddef>

namespace talvik2d {

// Receives the events of a SAXParser in document order. The context is the SAXParser driving the
// parse. Every string belongs to the parser and is valid only during the call.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // atts: name, value, name, value, ..., nullptr (only the nullptr for an element without attributes).
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // A text run with entities already replaced; len is its length in bytes.
    virtual void textHandler(void* ctx, const char* s, size_t len) = 0;
};

} // namespace talvik2d
