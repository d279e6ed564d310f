#pragma once

#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

class ScriptBridgeUtil {
public:
    // False when the text is not JSON.
    static bool objectFromJSONString(const std::string& text, Value* object);
    static std::string JSONStringFromObject(const Value& object);
    // Runs the text in the script host now (main thread only); the result is ignored.
    static void evalScript(const std::string& text);
    // Hands the text to the main thread, where it runs in a later scheduler update; any thread.
    static void evalScriptOnMainQueue(const std::string& text);
};

} // namespace publisher
} // namespace talvik2d
