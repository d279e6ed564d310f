#include "renderer/AutoBindingResolver.h"

#include <algorithm>

namespace talvik2d {

namespace {
std::vector<AutoBindingResolver*>& resolvers() {
    static std::vector<AutoBindingResolver*> list;
    return list;
}
} // namespace

AutoBindingResolver::AutoBindingResolver() { resolvers().push_back(this); }

AutoBindingResolver::~AutoBindingResolver() {
    std::vector<AutoBindingResolver*>& list = resolvers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool AutoBindingResolver::resolve(GLProgramState* state, Node* node, const std::string& uniformName,
                                  const std::string& autoBinding) {
    // By index: a resolver may add or remove resolvers while it runs.
    const std::vector<AutoBindingResolver*>& list = resolvers();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->resolveAutoBinding(state, node, uniformName, autoBinding)) return true;
    }
    return false;
}

const std::vector<AutoBindingResolver*>& AutoBindingResolver::getResolvers() { return resolvers(); }

} // namespace talvik2d
