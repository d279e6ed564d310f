#pragma once

// The asset manager's path mapping for the extension bindings: the runtime the generated bindings call, not a
// binding of its own: no table form describes it.
#include <string>
#include <vector>

#include "device/ResourceNameMapping.h"

namespace talvik2d {
namespace jsb {

// The name the file rules give a shipped resource path: its components hashed, then mapped; the path itself
// when the mapping yields nothing. The assets manager's script constructor takes its manifest path through it.
inline std::string mappedResourcePath(const std::string& path) {
    const std::string hashed = ResourceNameMapping::joinPath(ResourceNameMapping::hashPathComponents(path, '/'));
    const std::vector<std::string> mapped = ResourceNameMapping::mapPathComponents(hashed, '/');
    std::string joined;
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (mapped[i].empty()) continue;
        joined += mapped[i];
        if (i + 1 < mapped.size()) joined += '/';
    }
    return joined.empty() ? path : joined;
}

} // namespace jsb
} // namespace talvik2d
