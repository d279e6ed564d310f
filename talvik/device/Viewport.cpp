#include "device/Viewport.h"

namespace talvik2d {
namespace experimental {

namespace {
Viewport s_defaultViewport;
} // namespace

const Viewport& getDefaultViewport() { return s_defaultViewport; }

void setDefaultViewport(const Viewport& viewport) { s_defaultViewport = viewport; }

} // namespace experimental
} // namespace talvik2d
