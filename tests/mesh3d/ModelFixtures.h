#pragma once

#include <string>

#include "kit/ImageCompare.h"

namespace modeltest {

// A file the model writer (tools/fixtures/model3d_writer.py) made.
inline std::string model(const std::string& name) { return testkit::fixturePath("models/" + name); }

} // namespace modeltest
