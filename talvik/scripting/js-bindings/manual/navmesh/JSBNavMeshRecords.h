#pragma once

// The navigation module's plain records as the tables convert them: an agent's settings read from a script
// object, an off-mesh link given as one.
#include <jsapi.h>

#include "physics3d-navigation/navmesh/NavMeshAgent.h"

namespace talvik2d {

// All ten properties are read first, then converted; a read or a conversion that throws fails with nothing
// written. Absent ones give NaN (the floats) and 0 (the bytes, which keep the low 8 bits of the number).
bool fromScript(JSContext* cx, JS::HandleValue value, NavMeshAgentSettings* out);

// {startPosition, endPosition}; null when a part could not be made.
JS::Value offMeshLinkToScript(JSContext* cx, const OffMeshLinkData& link);

} // namespace talvik2d
