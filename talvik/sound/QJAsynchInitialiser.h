#pragma once

namespace talvik2d {

// The work of an asynchronous start of the audio manager: creates the shared manager on the thread
// that runs it.
class QJAsynchInitialiser {
public:
    void main();
};

} // namespace talvik2d
