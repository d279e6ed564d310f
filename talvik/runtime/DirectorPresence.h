#pragma once

#include <cstddef>

namespace talvik2d {

// Whether a director exists; never makes one (worker threads and shutdown paths ask this, where
// Director::getInstance() would make a director on the wrong thread).
bool directorExists();
// How many functions handed to Director::performInEngineThread wait for the next director.
size_t completionsWaitingForADirector();

} // namespace talvik2d
