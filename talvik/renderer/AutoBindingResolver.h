#pragma once

#include <string>
#include <vector>

namespace talvik2d {

class GLProgramState;
class Node;

// Turns a named auto-binding ("the node's world matrix", say) into uniform values. A resolver is in
// the process-wide list from its construction to its destruction, so the list never holds a dead one.
class AutoBindingResolver {
public:
    AutoBindingResolver();
    virtual ~AutoBindingResolver();
    AutoBindingResolver(const AutoBindingResolver&) = delete;
    AutoBindingResolver& operator=(const AutoBindingResolver&) = delete;

    // True when the binding was handled; the node may be null.
    virtual bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                                    const std::string& autoBinding) = 0;

    // Offers the binding to each resolver in registration order until one handles it.
    static bool resolve(GLProgramState* state, Node* node, const std::string& uniformName,
                        const std::string& autoBinding);
    static const std::vector<AutoBindingResolver*>& getResolvers();
};

} // namespace talvik2d
