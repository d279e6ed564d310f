#pragma once

#include <string>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

// Pictures of views and the photo album they go to.
class ViewSnapshot {
public:
    // Draws the view (opaque, the size of the key window) into a PNG file readable by its owner only;
    // secure text fields are drawn masked whatever they show now. False when it cannot (no GL, no file).
    static bool capture(UIView* view, const std::string& pngPath);
    // The album folder: the setting when set, else $XDG_PICTURES_DIR, else ~/Pictures.
    static std::string albumFolder();
    static void setAlbumFolder(const std::string& folder);
    // Captures into a new file of the album; the file's path, or "" on failure.
    static std::string saveToAlbum(UIView* view);
    // While a capture draws (the text fields ask).
    static bool capturing();
};

} // namespace viewkit
} // namespace talvik2d
