#include "device/linux/views/UIPasteboard.h"

namespace talvik2d {
namespace viewkit {

UIPasteboard* UIPasteboard::generalPasteboard() {
    static UIPasteboard board;
    return &board;
}

void UIPasteboard::setString(const std::string& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    _text = text;
    ++_changes;
}

std::optional<std::string> UIPasteboard::string() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _text;
}

unsigned UIPasteboard::changeCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _changes;
}

void UIPasteboard::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _text.reset();
    ++_changes;
}

} // namespace viewkit
} // namespace talvik2d
