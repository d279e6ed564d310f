#pragma once

#include <cstddef>

namespace talvik2d {

// Whether a director exists; never makes one, as Director::getInstance() would. Engine thread only.
bool directorExists();
// How many functions handed to Director::performInEngineThread wait for the next director (any thread).
size_t completionsWaitingForADirector();
// The application ends (engine thread): the async task pool's workers are joined, then what waits for a director
// is dropped unrun, before the script engine that what it holds may belong to goes.
void dropCompletionsWaitingForADirector();

} // namespace talvik2d
