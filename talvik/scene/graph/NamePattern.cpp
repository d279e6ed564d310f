// GCC 12 reports uninitialised members inside its own <regex> when sanitizers change the inlining;
// the warning is about the library, so it is off for this file alone (the only user of <regex>).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "scene/graph/NamePattern.h"

#include <new>
#include <regex>

#include "runtime/Log.h"

namespace talvik2d {

struct NamePattern::Compiled {
    std::regex expression;
};

NamePattern::NamePattern(const std::string& expression) {
    if (expression.size() > LONGEST) {
        log("NamePattern: a pattern of %zu characters is refused (at most %zu)", expression.size(), LONGEST);
        return;
    }
    try {
        _compiled.reset(new Compiled{std::regex(expression, std::regex::ECMAScript)});
    } catch (const std::regex_error&) {
        _compiled.reset();
    } catch (const std::bad_alloc&) {
        _compiled.reset();
    }
}

NamePattern::~NamePattern() = default;

bool NamePattern::matches(const std::string& name) const {
    return _compiled && name.size() <= LONGEST && std::regex_match(name, _compiled->expression);
}

} // namespace talvik2d
