#pragma once

// Whether the scripts' log also goes to the engine log: the runtime the generated bindings call, not a binding of
// its own: no table form describes it.
namespace talvik2d {

// Whether the scripts' "log" also writes its line through the engine log. Off by default: the host's
// "log" stays quiet; players and tools turn it on so a game's log lines show on standard output.
void jsb_set_log_echo(bool echo);
bool jsb_log_echo();

} // namespace talvik2d
