#include "device/TextureFormatSupport.h"

#include <atomic>

namespace talvik2d {

namespace {

std::atomic<bool> pvrtc{false};
std::atomic<bool> atitc{false};
std::atomic<bool> bgra8888{false};
std::atomic<bool> npot{true};

} // namespace

bool TextureFormatSupport::supportsPVRTC() { return pvrtc.load(); }
bool TextureFormatSupport::supportsATITC() { return atitc.load(); }
bool TextureFormatSupport::supportsBGRA8888() { return bgra8888.load(); }
bool TextureFormatSupport::supportsNPOT() { return npot.load(); }

void TextureFormatSupport::set(const Flags& flags) {
    pvrtc.store(flags.pvrtc);
    atitc.store(flags.atitc);
    bgra8888.store(flags.bgra8888);
    npot.store(flags.npot);
}

TextureFormatSupport::Flags TextureFormatSupport::get() {
    Flags flags;
    flags.pvrtc = pvrtc.load();
    flags.atitc = atitc.load();
    flags.bgra8888 = bgra8888.load();
    flags.npot = npot.load();
    return flags;
}

} // namespace talvik2d
