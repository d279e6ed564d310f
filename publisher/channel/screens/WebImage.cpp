#include "publisher/channel/screens/WebImage.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/URLEncode.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {

constexpr long kImageTimeoutSeconds = 20;

struct Store {
    std::map<std::string, ImagePtr> images;
    std::map<std::string, std::vector<std::function<void(const ImagePtr&)>>> waiting;
    int fetches = 0;
};

Store& store() {
    static Store s;
    return s;
}

std::string cacheDir() {
    std::string dir = PublisherSettings::getInstance()->text(WebImage::kCacheDirSetting);
    if (!dir.empty()) return dir;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/talvik/images";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.cache/talvik/images";
}

int be16(const std::string& d, size_t at) {
    return (static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]);
}

void finish(const std::string& url, const ImagePtr& image) {
    Store& s = store();
    if (image) s.images[url] = image;
    auto callbacks = std::move(s.waiting[url]);
    s.waiting.erase(url);
    for (auto& callback : callbacks) callback(image);
}

} // namespace

bool WebImage::headerSize(const std::string& d, int* width, int* height) {
    static const char png[] = "\x89PNG\r\n\x1a\n";
    if (d.size() >= 24 && d.compare(0, 8, png, 8) == 0 && d.compare(12, 4, "IHDR") == 0) {
        // Widths above 2^31 read as negative and are refused like any other too large one.
        *width = static_cast<int>((be16(d, 16) << 16) | be16(d, 18));
        *height = static_cast<int>((be16(d, 20) << 16) | be16(d, 22));
        return true;
    }
    if (d.size() < 4 || static_cast<unsigned char>(d[0]) != 0xFF || static_cast<unsigned char>(d[1]) != 0xD8)
        return false;
    // JPEG: walk the segments to the first start of frame.
    size_t at = 2;
    while (at + 4 <= d.size()) {
        if (static_cast<unsigned char>(d[at]) != 0xFF) return false;
        const unsigned marker = static_cast<unsigned char>(d[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const int length = be16(d, at + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > d.size()) return false;
            *height = be16(d, at + 5);
            *width = be16(d, at + 7);
            return true;
        }
        if (length < 2) return false;
        at += 2 + static_cast<size_t>(length);
    }
    return false;
}

void WebImage::fetch(const std::string& url, const std::function<void(const ImagePtr&)>& done) {
    Store& s = store();
    if (const auto found = s.images.find(url); found != s.images.end()) {
        if (done) done(found->second);
        return;
    }
    const std::string file = cacheDir() + "/" + URLEncode::md5String(url);
    if (std::filesystem::exists(file)) {
        if (ImagePtr image = UIImage::imageWithContentsOfFile(file)) {
            s.images[url] = image;
            if (done) done(image);
            return;
        }
    }
    auto& queue = s.waiting[url];
    queue.push_back(done ? done : [](const ImagePtr&) {});
    if (queue.size() > 1) return; // already on its way
    ++s.fetches;
    PublisherTransport::send(PublisherTransport::Method::Get, url, "", {}, kImageTimeoutSeconds,
                             [url, file](const TransportReply& reply) {
                                 int width = 0, height = 0;
                                 if (!reply.transferred || reply.status != 200 || reply.body.empty() ||
                                     reply.body.size() > kMaxBytes || !headerSize(reply.body, &width, &height) ||
                                     width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
                                     finish(url, nullptr);
                                     return;
                                 }
                                 std::error_code error;
                                 std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
                                 // A fresh file renamed into place: a link at the name is never written through.
                                 const bool stored =
                                     AtomicFile::replace(file, reply.body.data(), reply.body.size(), 0644);
                                 ImagePtr image = stored ? UIImage::imageWithContentsOfFile(file) : nullptr;
                                 if (!image) std::filesystem::remove(file, error);
                                 finish(url, image);
                             });
}

void WebImage::load(UIImageView& view, const std::string& url, const ImagePtr& placeholder) {
    view.imageURL = url;
    view.setImage(placeholder);
    std::weak_ptr<UIView> weak = view.weak_from_this();
    fetch(url, [weak, url](const ImagePtr& image) {
        auto target = std::static_pointer_cast<UIImageView>(weak.lock());
        if (target && image && target->imageURL == url) target->setImage(image);
    });
}

void WebImage::clearMemory() { store().images.clear(); }

int WebImage::fetchCount() { return store().fetches; }

} // namespace publisher
} // namespace talvik2d
