#pragma once

#include <cstddef>
#include <string>

#include "device/SAXDelegator.h"

namespace talvik2d {

// Event-style XML reading for the engine's XML consumers: parses a document, then reports its
// elements and text to the delegator in document order. A short-lived object: construct, init,
// setDelegator, parse.
class SAXParser {
public:
    SAXParser() = default;

    // Always true; the encoding is taken from the document itself.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }
    SAXDelegator* getDelegator() const { return _delegator; }

    // False for null or empty input and for malformed XML (with a log line); no event is delivered then.
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the whole file; false when it cannot be read or does not parse.
    bool parse(const std::string& filename);

private:
    SAXDelegator* _delegator = nullptr;
};

} // namespace talvik2d
