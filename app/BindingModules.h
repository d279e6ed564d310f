#pragma once

#include <vector>

#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

// The binding modules the boot registers with the script host, in their fixed order.
const std::vector<RegistrationCallback>& bindingModules();

} // namespace talvik2d
