#pragma once

#include <cstddef>

namespace talvik2d {

// Whether a director exists; never makes one, as Director::getInstance() would. Engine thread only.
bool directorExists();
// How many functions handed to Director::performInEngineThread wait for the next director (any thread).
size_t completionsWaitingForADirector();

} // namespace talvik2d
