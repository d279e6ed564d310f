#pragma once

#include <cstdint>

namespace talvik2d {

// Counts and sizes that scripts and data files hand the engine are checked against these before anything is
// allocated or looped over; past them the request is refused with a log line (false, null or nothing done).
namespace limits {
constexpr int64_t PARTICLES = 100000;      // particles of one system or particle store
constexpr int64_t ATLAS_QUADS = 1 << 18;   // quads of one texture atlas (24 MiB of vertices)
constexpr int64_t DRAW_SEGMENTS = 1 << 16; // segments of one curve of a draw node
constexpr int64_t REPEATED_TEXT = 1 << 20; // bytes of a text made by repeating another
constexpr int64_t SCRIPT_ARRAY = 1 << 20;  // elements of a script array converted for the engine
} // namespace limits

// Whether 0 <= count <= most; otherwise logs "<who>: <count> <what> refused (from 0 to <most>)". NaN and
// the infinities are refused too.
bool withinLimit(const char* who, const char* what, double count, int64_t most);

} // namespace talvik2d
