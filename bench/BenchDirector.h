#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "RemoveAtExit.h"
#include "app/OffscreenGLView.h"
#include "device/Image.h"
#include "device/linux/FrameHeap.h"
#include "runtime/Director.h"

namespace bench {

// The director drawing into an offscreen view, made once per program at the first call's size; null without a GL.
// The process keeps its freed heap between frames, as the player and the application loop do: the driver frees
// its bins once a frame is drawn and takes them again in the next, and without it each frame would fault them
// in again, page by page, on the main thread.
inline talvik2d::Director* offscreenDirector(int width, int height) {
    static talvik2d::Director* made = [width, height]() -> talvik2d::Director* {
        talvik2d::keepHeapBetweenFrames();
        talvik2d::OffscreenGLView* view = talvik2d::OffscreenGLView::create("bench", width, height);
        if (!view) return nullptr;
        talvik2d::Director* director = talvik2d::Director::getInstance();
        director->setOpenGLView(view);
        return director;
    }();
    return made;
}

// A folder of this run's own for the files a benchmark writes ("/tmp/talvik-bench-<name>-<pid>"), removed at exit.
inline std::string scratchFolder(const std::string& name) {
    const std::string dir = "/tmp/talvik-bench-" + name + "-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    testkit::removeAtExit(dir);
    return dir;
}

inline void writeText(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// An opaque white square PNG: the page the benchmarks' sheets cut their frames from.
inline void writeWhitePng(const std::string& path, int size) {
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4, 255);
    auto* image = new talvik2d::Image();
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), size, size, 8))
        image->saveToFile(path, false);
    image->release();
}

} // namespace bench
