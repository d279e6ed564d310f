#pragma once

// Property lists (XML) to script values: the SAX walk writes JSON text, which the script engine's JSON parser
// turns into the value. Scripting code only: includes the engine's headers.
#include <string>

#include <jsapi.h>

#include "device/SAXDelegator.h"
#include "device/SAXParser.h"

namespace talvik2d {

// Writes the JSON text of a property list while a SAXParser walks it. One per program, never destroyed; not
// re-entrant (main thread, one parse at a time).
class __JSPlistDelegator : public SAXDelegator {
public:
    static __JSPlistDelegator* getInstance();

    ~__JSPlistDelegator() override = default;

    // The JSON text of the property list; empty when a number element holds text that is no JSON number.
    // Strings and keys are escaped, so no value can change the text's structure. Line feeds inside strings
    // stay raw (the script binding turns them into spaces).
    std::string parse(const std::string& text);

    // The native object that zq.PlistParser.getInstance() hands to scripts.
    SAXParser* getParser() { return &_parser; }

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, size_t len) override;

private:
    __JSPlistDelegator() = default;

    SAXParser _parser;
    std::string _result;
    bool _isStoringCharacters = false;
    std::string _currentValue;
    bool _malformed = false;
};

// Defines getInstance on zq.PlistParser and parse on the prototype of the class registered for SAXParser;
// whichever of the two does not exist is left out (generated from auto/core/core.places).
void jsb_register_plist_parser_functions(JSContext* cx, JS::HandleObject zq);

bool js_talvik2dx_PlistParser_getInstance(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_PlistParser_parse(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
