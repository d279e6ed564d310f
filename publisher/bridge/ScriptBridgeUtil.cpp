#include "publisher/bridge/ScriptBridgeUtil.h"

#include "publisher/channel/PublisherJson.h"
#include "runtime/Director.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {
namespace publisher {

bool ScriptBridgeUtil::objectFromJSONString(const std::string& text, Value* object) { return parseJson(text, object); }

std::string ScriptBridgeUtil::JSONStringFromObject(const Value& object) { return writeJson(object); }

void ScriptBridgeUtil::evalScript(const std::string& text) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host && host->isStarted()) host->evalString(text.c_str());
}

void ScriptBridgeUtil::evalScriptOnMainQueue(const std::string& text) {
    Director::performInEngineThread([text] { evalScript(text); });
}

} // namespace publisher
} // namespace talvik2d
