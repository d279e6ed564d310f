#pragma once

#include <memory>
#include <string>

namespace talvik2d {

// One level of a node-name pattern: an ECMAScript regular expression that must match a whole name.
// An invalid expression matches nothing.
class NamePattern {
public:
    // The regular-expression library compiles and matches recursively, a level per character: a longer
    // pattern is refused (with a log line) before it is compiled, and a longer name matches no pattern.
    static constexpr size_t LONGEST = 1024;

    explicit NamePattern(const std::string& expression);
    ~NamePattern();
    NamePattern(const NamePattern&) = delete;
    NamePattern& operator=(const NamePattern&) = delete;

    bool isValid() const { return _compiled != nullptr; }
    bool matches(const std::string& name) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> _compiled;
};

} // namespace talvik2d
