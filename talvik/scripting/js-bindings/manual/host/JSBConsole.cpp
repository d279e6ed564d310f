// console.log for scripts: the runtime the generated bindings call, not a binding of its own: no table form
// describes it.
#include "scripting/js-bindings/manual/host/JSBConsole.h"

#include <string>

#include "runtime/Log.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

namespace {
const char* kJSBConsoleSource = "scripting/js-bindings/manual/talvik2d_specifics";
}

// By hand: its reports repeat the binding name inside the message, which no counted form writes.
bool js_console_log(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJSBConsoleSource, "js_console_log", "%s",
                                    "js_console_log : wrong number of arguments");
    std::string text;
    if (!jsval_to_std_string(cx, args[0], &text))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJSBConsoleSource, "js_console_log", "%s",
                                    "js_console_log : Error processing arguments");
    log("%s", text.c_str());
    args.rval().setUndefined();
    return true;
}

} // namespace talvik2d
