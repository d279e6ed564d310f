#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <unordered_map>

#include "device/PixelFormat.h"
#include "device/TextAlignment.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class GLProgram;
class Image;
class SpriteFrame;
struct FontDefinition;
struct MipmapInfo;

// A GL texture with its pixel format and sizes. It stays free of GL headers.
class Texture2D : public Ref {
public:
    // The formats are the image loader's (device/PixelFormat.h); textures name them as their own.
    using PixelFormat = talvik2d::PixelFormat;

    // How a format is handed to GL. Compressed rows carry all bits set in format and type, which
    // compressed uploads do not use.
    struct PixelFormatTraits {
        uint32_t internalFormat;
        uint32_t format;
        uint32_t type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatTraits>;

    // The 13 formats a texture can hold; ETC, S3TC and ATC have no row (such files are decoded in
    // software).
    static const PixelFormatInfoMap& getPixelFormatInfoMap();
    // The row of a format, or null when it has none.
    static const PixelFormatTraits* findPixelFormatTraits(PixelFormat format);

    // The format opaque and translucent images are converted to on upload; AUTO keeps theirs.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    struct TextureSamplingParams {
        uint32_t minFilter;
        uint32_t magFilter;
        uint32_t wrapS;
        uint32_t wrapT;
    };

    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // One level; contentSize is not used (the content is always the uploaded size).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // False, leaving the texture as it was, for no levels or a format without a table row; false with
    // a fresh GL name when GL refuses a level.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // With the default alpha pixel format.
    bool initWithImage(Image* image);
    // AUTO or NONE keeps the image's format. False for an image beyond the maximum texture size and
    // when the upload fails.
    bool initWithImage(Image* image, PixelFormat format);
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Replaces a region of level 0 in the texture's own format; false without a GL texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    unsigned int getName() const { return _name; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    const std::string& getPath() const { return _filePath; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxS(float maxS) { _maxS = maxS; }
    void setMaxT(float maxT) { _maxT = maxT; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    void setTexParameters(const TextureSamplingParams& params);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();
    void releaseGLTexture();

    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    virtual std::string getDescription() const;

    // Null for formats without a name (AUTO, NONE, BGRA8888).
    const char* getStringForFormat() const;
    int getBitsPerPixelForFormat() const;
    // 0 for formats without a table row.
    int getBitsPerPixelForFormat(PixelFormat format) const;

    // Converts uncompressed pixels. When no conversion applies the output is the input and the source
    // format is returned; otherwise outData is a new malloc'd buffer the caller frees.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen);

    // Nine-patch cap insets; a null frame stands for the whole texture.
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }
    // The whole-texture insets for a null or unknown frame; a zero rectangle without nine-patch info.
    Rect getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

protected:
    // For subclasses that build a GL texture of another target (cube maps): the destructor and
    // releaseGLTexture delete it like any other.
    void setGLName(unsigned int name) { _name = name; }

private:
    struct NinePatchCapInsets {
        Rect textureCapInsets;
        std::unordered_map<SpriteFrame*, Rect> frameCapInsets;
    };

    void drawQuad(const float* vertices);
    // Turns antialiasing on or off; GL is touched only on a change and with a GL texture.
    void setFiltering(bool antialias);

    unsigned int _name = 0;
    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    Size _contentSize;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    bool _antialiasEnabled = true;
    GLProgram* _shaderProgram = nullptr;
    NinePatchCapInsets* _ninePatchInfo = nullptr;
    std::string _filePath;
};

} // namespace talvik2d
