// Whether the scripts' log also goes to the engine log: the runtime the generated bindings call, not a binding of
// its own: no table form describes it.
#include "scripting/js-bindings/manual/host/ScriptLogEcho.h"

namespace talvik2d {

namespace {
bool s_echo = false;
}

void jsb_set_log_echo(bool echo) { s_echo = echo; }
bool jsb_log_echo() { return s_echo; }

} // namespace talvik2d
