#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace talvik2d {
namespace viewkit {

// The general pasteboard of the process: text copied by one screen, read by another. Held in memory;
// headless runs have no desktop selection to share it with.
class UIPasteboard {
public:
    static UIPasteboard* generalPasteboard();
    void setString(const std::string& text);
    // None until something was copied (or after clear).
    std::optional<std::string> string() const;
    // How many times text was copied (a copy of the same text counts again).
    unsigned changeCount() const;
    void clear();

private:
    mutable std::mutex _mutex;
    std::optional<std::string> _text;
    unsigned _changes = 0;
};

} // namespace viewkit
} // namespace talvik2d
