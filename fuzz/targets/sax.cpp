// The event-style XML reader with a delegate that takes every event.
#include <cstddef>
#include <cstdint>

#include "device/SAXDelegator.h"
#include "device/SAXParser.h"

namespace {
class CountingDelegate : public talvik2d::SAXDelegator {
public:
    void startElement(void*, const char*, const char** atts) override {
        for (const char** a = atts; a && *a; ++a) ++events;
        ++events;
    }
    void endElement(void*, const char*) override { ++events; }
    void textHandler(void*, const char*, size_t len) override { events += len; }
    size_t events = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::SAXParser parser;
    CountingDelegate delegate;
    if (!parser.init("UTF-8")) return 0;
    parser.setDelegator(&delegate);
    parser.parse(reinterpret_cast<const char*>(data), size);
    return 0;
}
