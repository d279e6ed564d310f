#pragma once

#include <string>

namespace talvik2d {

// Opens URLs with the desktop's opener program. The URL is handed to the program as its one argument,
// through posix_spawn: no shell ever parses it.
class URLOpener {
public:
    // A program name (looked up on PATH) or a path; "xdg-open" by default.
    static void setProgram(const std::string& program);
    static const std::string& getProgram();

    // An absolute URL: a scheme (a letter, then letters, digits, "+", "-" or ".") and ":", followed by
    // at least one character, and no spaces or control characters anywhere.
    static bool isValidURL(const std::string& url);

    // False for an invalid URL, when the opener cannot be found or cannot be started; true once it runs
    // (it is reaped in the background, so a long-lived opener never blocks the caller).
    static bool open(const std::string& url);

    // The executable the program name resolves to, or empty.
    static std::string resolveProgram(const std::string& program);
};

} // namespace talvik2d
