#pragma once

// Sizes compared exactly in expectations (the engine's own compare allows an epsilon), printed when they
// differ. One definition for every suite: unity builds put several test files in one unit.
#include <ostream>

#include "runtime/Size.h"

namespace talvik2d {
inline bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }
} // namespace talvik2d
