#pragma once

#include <utility>

namespace talvik2d {

// Calls a copy of a callback an object keeps: the call may replace or clear the one kept (a script that
// sets another callback from inside its own), which would destroy the function while it runs. An empty
// callback gives the result type's default.
template <class Function, class... Args> auto callKeptCallback(const Function& kept, Args&&... args) {
    using Result = decltype(kept(std::forward<Args>(args)...));
    if (!kept) return Result();
    const Function callback = kept;
    return callback(std::forward<Args>(args)...);
}

} // namespace talvik2d
