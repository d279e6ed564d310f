#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <jsapi.h>

#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace scripttest {

// Defines describeRecord(p): its own properties in order as "name=value" with e, w, c for enumerable,
// writable and configurable (-0 written as such), then " plain" when its prototype is Object.prototype, and
// " closed" when no property can be added.
inline const char* const kDescribeRecordScript =
    "function describeRecord(p) { return Object.getOwnPropertyNames(p).map(function (k) {"
    " var d = Object.getOwnPropertyDescriptor(p, k); return k + '=' + (Object.is(d.value, -0) ? '-0' :"
    " String(d.value)) + (d.enumerable ? 'e' : '') + (d.writable ? 'w' : '') + (d.configurable ? 'c' : '');"
    " }).join() + (Object.getPrototypeOf(p) === Object.prototype ? ' plain' : ' other') +"
    " (Object.isExtensible(p) ? '' : ' closed'); }";

// A started script host over a scratch folder of script files; the host is torn down after each test.
class ScriptTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the scratch folder (folders are made as needed).
    void writeFile(const std::string& relative, const std::string& text);
    void removeFile(const std::string& relative);
    std::string path(const std::string& relative) const { return _root + "/" + relative; }

    // Starts the host (after the test added its registrations).
    void startHost();
    // Evaluates text in the global and converts the completion value with JS::ToString ("<failed>" on error).
    std::string evalToString(const std::string& text);
    int32_t evalToInt(const std::string& text);
    bool evalToBool(const std::string& text);
    // Runs the statement in a function and gives the message of what it throws, or "no error".
    std::string thrownMessage(const std::string& statement);
    // The message of the pending exception, taken off the context; "<none>" when nothing is pending.
    std::string takeError();

    // Runs body with standard output captured and returns what was written.
    static std::string captureLog(const std::function<void()>& body);

    // Defines the global function inWatchedCall(): whether the script runs inside a call the watch on long
    // calls sees (CallWatchdog::inCall).
    void defineInWatchedCall();

    // A non-incremental, compacting collection of the whole heap.
    void compactingGC();

    talvik2d::ScriptingCore* core() const { return talvik2d::ScriptingCore::getInstance(); }
    JSContext* cx() const { return core()->getContext(); }
    JS::HandleObject global() const { return core()->getGlobalObject(); }

    // Copies the engine's reference start-up script into the scratch folder.
    void installReferencePrepareScript();

    std::string _root;
    std::string _previousBundle;
};

} // namespace scripttest
