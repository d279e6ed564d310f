#include "device/linux/views/ViewSnapshot.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "device/Image.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewPainter.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "scene/extras/RenderTexture.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace viewkit {

namespace {
bool s_capturing = false;
std::string& albumSetting() {
    static auto* folder = new std::string();
    return *folder;
}
} // namespace

bool ViewSnapshot::capturing() { return s_capturing; }

void ViewSnapshot::setAlbumFolder(const std::string& folder) { albumSetting() = folder; }

std::string ViewSnapshot::albumFolder() {
    if (!albumSetting().empty()) return albumSetting();
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Pictures";
}

bool ViewSnapshot::capture(UIView* view, const std::string& pngPath) {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    if (!view || !renderer || !director->getOpenGLView()) return false;
    const WindowPtr key = UIApplication::sharedApplication()->keyWindow();
    const Size size = key ? key->bounds().size : view->bounds().size;
    if (size.width < 1 || size.height < 1) return false;
    // With a stencil, so rounded clips clip as they do on the screen.
    RenderTexture* target = RenderTexture::create(saturatedInt(size.width), saturatedInt(size.height),
                                                  Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (!target) return false;
    target->retain();
    ViewPainter painter;
    s_capturing = true;
    target->beginWithClear(0, 0, 0, 1);
    painter.paintView(view, Vec2(), 1, size.height, renderer);
    target->end();
    renderer->render();
    s_capturing = false;
    Image* image = target->newImage(true);
    target->release();
    if (!image) return false;
    // Created readable by its owner only: the picture holds credentials.
    const mode_t old = ::umask(077);
    const bool saved = image->saveToFile(pngPath, false);
    ::umask(old);
    image->release();
    return saved && ::chmod(pngPath.c_str(), 0600) == 0;
}

std::string ViewSnapshot::saveToAlbum(UIView* view) {
    const std::string folder = albumFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::string();
    const auto stamp =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string path = folder + "/IMG_" + std::to_string(stamp) + ".png";
    for (int n = 1; std::filesystem::exists(path); ++n)
        path = folder + "/IMG_" + std::to_string(stamp) + "_" + std::to_string(n) + ".png";
    return capture(view, path) ? path : std::string();
}

} // namespace viewkit
} // namespace talvik2d
