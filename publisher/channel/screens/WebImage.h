#pragma once

#include <functional>
#include <string>

#include "device/linux/views/UIImageView.h"

namespace talvik2d {
namespace publisher {

// Pictures from addresses: fetched through the publisher's transport (https, or loopback http in tests),
// kept as files under the cache folder ("image_cache_dir" setting, else $XDG_CACHE_HOME/talvik/images, else
// ~/.cache/talvik/images) and in memory, so each address is fetched once. A body over kMaxBytes, or a
// picture over kMaxSide points on a side (read from its header before decoding), is refused.
class WebImage {
public:
    static constexpr size_t kMaxBytes = size_t(2) << 20;
    static constexpr int kMaxSide = 2048;
    static constexpr const char* kCacheDirSetting = "image_cache_dir";

    // Shows the placeholder, then the picture when it arrives, unless the view has asked for another address
    // since. A failed fetch leaves the placeholder.
    static void load(viewkit::UIImageView& view, const std::string& url, const viewkit::ImagePtr& placeholder);
    // The picture of an address, fetched when not yet cached; none on failure.
    static void fetch(const std::string& url, const std::function<void(const viewkit::ImagePtr&)>& done);
    // Width and height from a PNG or JPEG header; false for anything else.
    static bool headerSize(const std::string& data, int* width, int* height);
    // Forgets the pictures held in memory (tests).
    static void clearMemory();
    static int fetchCount();
};

} // namespace publisher
} // namespace talvik2d
