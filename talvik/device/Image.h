#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "device/PixelFormat.h"
#include "runtime/Ref.h"

namespace talvik2d {

struct ImageTGA;

// One mipmap level: its bytes inside (or beside) the image's data, and their count.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// A decoded bitmap: an image file's bytes turned into pixels (or a compressed payload) that the
// renderer can upload, with their pixel format, premultiplication and mipmap levels.
class Image : public Ref {
public:
    enum class Format { JPG, PNG, TIFF, WEBP, PVR, ETC, S3TC, ATITC, TGA, RAW_DATA, UNKNOWN };

    static constexpr int MIPMAP_MAX = 16;

    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // False for a file that is not there, without a line: the loader that asked names it under its own name.
    bool initWithImageFile(const std::string& path);
    // For the texture loader thread: the path is already a full path and is not resolved.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // A gzip or container wrapping is unpacked first, to at most maxUnpackedBytes (0: the process-wide
    // inflate bound); an image that becomes larger is refused as soon as it passes that size.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen, size_t maxUnpackedBytes = 0);
    // RGBA8888 pixels, width * height * 4 bytes of them; dataLen must cover that much.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    // PNG when the name contains ".png" (any case), JPEG otherwise; only RGBA8888 and RGB888.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Whether PVR version 2 files carry premultiplied alpha (set once at start).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool getPVRImagesHavePremultipliedAlpha();

    // The largest width x height a decoder accepts from a file's header; larger claims are refused
    // before anything is allocated. The default, 8192 x 8192, is 256 MiB as RGBA8888: with what a decoder
    // takes beside the pixels (each bounded by this limit and by what the file holds) one image stays within
    // half a gigabyte. A game that needs larger images raises it.
    static constexpr uint64_t kDefaultMaxPixelCount = uint64_t(8192) * 8192;
    static void setMaxPixelCount(uint64_t count);
    static uint64_t getMaxPixelCount();

    // Compressed texture containers (ImageCompressedContainers.cpp).
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    // The format the device takes for a stored one: PVRTC only where supported, ETC as RGB888.
    static PixelFormat getDevicePixelFormat(PixelFormat format);

protected:
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(ImageTGA* tga);

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);

    // Multiplies red, green and blue of RGBA8888 data by alpha, in place.
    void premultipliedAlpha();

private:
    // The levels of a PVR payload, either version: levelCount of them, or while walkBytes last when 0.
    bool initWithPVRLevels(const unsigned char* payload, uint64_t payloadBytes, uint64_t walkBytes, uint32_t levelCount,
                           PixelFormat stored, uint32_t width, uint32_t height, bool premultiplied);

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    // Frees what the image holds: every level buffer when the levels were decoded, else the data.
    void releasePixels();
    // Takes over a malloc'd single-level bitmap.
    void adoptPixels(unsigned char* data, ssize_t dataLen, int width, int height, PixelFormat format,
                     bool premultiplied);
    // Takes over a container's levels. With decoded levels each level owns its buffer and data is
    // level 0; otherwise every level points into data.
    void adoptLevels(unsigned char* data, ssize_t dataLen, int width, int height, PixelFormat format,
                     bool premultiplied, const MipmapInfo* levels, int levelCount, bool decodedLevels);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
};

} // namespace talvik2d
