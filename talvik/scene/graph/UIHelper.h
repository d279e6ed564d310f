#pragma once

namespace talvik2d {

class Sprite;

namespace ui {
namespace helper {

// A sprite showing the image encoded in the NUL-terminated base64 text, on a texture of its own with
// nearest-neighbour filtering; autoreleased. Null (with a log line) when the text does not decode into
// an image.
Sprite* spriteFromBase64Png(const char* base64Text);

} // namespace helper
} // namespace ui
} // namespace talvik2d
