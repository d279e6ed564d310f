#pragma once

namespace talvik2d {

// What the GPU takes natively, as the image loader asks it. The answers belong to the engine's
// configuration, which fills them from GL once a context exists; until it does, they live here and
// whoever probes the GL (or a test) sets them. Safe to read from the texture loader thread.
class TextureFormatSupport {
public:
    struct Flags {
        bool pvrtc = false;
        bool atitc = false;
        bool bgra8888 = false;
        bool npot = true; // every GLES2 device takes non-power-of-two textures
    };

    static bool supportsPVRTC();
    static bool supportsATITC();
    static bool supportsBGRA8888();
    static bool supportsNPOT();
    // ETC1 and S3TC data are always decoded in software, whatever the GL offers.
    static bool supportsETC() { return false; }
    static bool supportsS3TC() { return false; }

    static void set(const Flags& flags);
    static Flags get();
};

} // namespace talvik2d
