#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>

namespace talvik2d {

namespace {

using PF = Texture2D::PixelFormat;
using Traits = Texture2D::PixelFormatTraits;

constexpr uint32_t kUnused = 0xFFFFFFFFu;

// GL_BGRA as the BGRA8888 texture extensions define it.
constexpr uint32_t kGLBGRA = 0x80E1;

// GL's names for each format a texture holds; bits, compression and alpha are the image loader's
// (findPixelFormatLayout).
struct GLNames {
    PF format;
    uint32_t internalFormat, glFormat, type;
};

const Texture2D::PixelFormatInfoMap& pixelFormatInfo() {
    // Built on first use, so static initialisers elsewhere may already ask for it.
    static const Texture2D::PixelFormatInfoMap table = [] {
        const GLNames names[] = {
            {PF::BGRA8888, kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE},
            {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
            {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
            {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
            {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
            {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
            {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
            {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
            {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
            {PF::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kUnused, kUnused},
            {PF::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kUnused, kUnused},
            {PF::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kUnused, kUnused},
            {PF::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kUnused, kUnused},
        };
        Texture2D::PixelFormatInfoMap built;
        for (const GLNames& row : names) {
            const PixelFormatLayout* layout = findPixelFormatLayout(row.format);
            built.emplace(row.format, Traits{row.internalFormat, row.glFormat, row.type, layout->bpp,
                                             layout->compressed, layout->alpha});
        }
        return built;
    }();
    return table;
}

// Read by the texture loader thread while the main thread may set it.
std::atomic<PF> defaultAlphaPixelFormat{PF::AUTO};

} // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return pixelFormatInfo(); }

const Texture2D::PixelFormatTraits* Texture2D::findPixelFormatTraits(PixelFormat format) {
    const auto& table = pixelFormatInfo();
    const auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { defaultAlphaPixelFormat.store(format); }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return defaultAlphaPixelFormat.load(); }

} // namespace talvik2d

// ---- the texture object ----

#include "device/Device.h"
#include "device/FontDefinition.h"
#include "device/Image.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "runtime/SaturatedInt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace talvik2d {

namespace {

int unpackAlignmentFor(int mipmapsNum, const Texture2D::PixelFormatTraits& traits, int pixelsWide) {
    if (mipmapsNum != 1 || traits.compressed) return 1;
    const unsigned int bytesPerRow = static_cast<unsigned int>(pixelsWide) * traits.bpp / 8;
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (_shaderProgram) _shaderProgram->release();
    delete _ninePatchInfo;
    if (_name) GL::deleteTexture(_name);
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                             const Size& /*contentSize*/) {
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    if (mipmapsNum < 1 || !mipmaps) return false;
    const PixelFormatTraits* traits = findPixelFormatTraits(pixelFormat);
    if (!traits) return false;
    if (traits->compressed) {
        Configuration* config = Configuration::getInstance();
        if (!config->supportsPVRTC() && !config->supportsETC() && !config->supportsS3TC() && !config->supportsATITC()) {
            return false;
        }
    }

    GLDispatch& gl = glDispatch();
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentFor(mipmapsNum, *traits, pixelsWide));

    if (_name) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    gl.GenTextures(1, &_name);
    GL::bindTexture2D(_name);

    const bool several = mipmapsNum > 1;
    const GLint minFilter = several ? (_antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                    : (_antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLenum paramError = gl.GetError();
    if (paramError != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %s %d\n", paramError, __FILE__, "initWithMipmaps", __LINE__);
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const unsigned char* data = mipmaps[i].address;
        if (traits->compressed) {
            gl.CompressedTexImage2D(GL_TEXTURE_2D, i, traits->internalFormat, width, height, 0, mipmaps[i].len, data);
        } else {
            gl.TexImage2D(GL_TEXTURE_2D, i, traits->internalFormat, width, height, 0, traits->format, traits->type,
                          data);
        }
        if (gl.GetError() != GL_NO_ERROR) return false;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    _hasPremultipliedAlpha = false;
    _hasMipmaps = several;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, getDefaultAlphaPixelFormat()); }

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) return false;
    _filePath = image->getFilePath();

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    // Through the GL layer's view: a configuration no view has filled yet (GL used before or without one, or a
    // fresh one after a director's end) is filled from the current context instead of refusing every image.
    const int maxTextureSize = glCapabilities().maxTextureSize;
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        log("Texture2D: image (%d x %d) is bigger than the supported %d x %d", imageWidth, imageHeight, maxTextureSize,
            maxTextureSize);
        return false;
    }

    const PixelFormat imageFormat = image->getRenderFormat();
    const PixelFormat target = (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? imageFormat : format;
    unsigned char* data = image->getData();
    const ssize_t dataLen = image->getDataLen();

    // The upload's own result counts: a texture GL refused has no content to draw.
    bool uploaded = false;
    if (image->getNumberOfMipmaps() < 2) {
        const PixelFormatTraits* traits = findPixelFormatTraits(imageFormat);
        if (traits && traits->compressed) {
            uploaded = initWithData(data, dataLen, imageFormat, imageWidth, imageHeight, Size::ZERO);
        } else {
            unsigned char* converted = nullptr;
            ssize_t convertedLen = 0;
            const PixelFormat produced =
                convertDataToFormat(data, dataLen, imageFormat, target, &converted, &convertedLen);
            uploaded = initWithData(converted, convertedLen, produced, imageWidth, imageHeight, Size::ZERO);
            if (converted != data) free(converted);
        }
    } else {
        uploaded =
            initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat, imageWidth, imageHeight);
    }
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment) {
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = saturated<int32_t>(fontSize);
    definition.boundingSize = dimensions;
    definition.textAlign = hAlignment;
    definition.verticalAlign = vAlignment;
    definition.fillColor = Rgb8Color::WHITE;
    definition.shadowEnabled = false;
    definition.strokeEnabled = false;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (!text || !*text) return false;

    int vertical = 0;
    switch (textDefinition.verticalAlign) {
    case TextVAlignment::TOP:
        vertical = 1;
        break;
    case TextVAlignment::CENTER:
        vertical = 3;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 2;
        break;
    default:
        return false;
    }
    int horizontal = 2;
    if (textDefinition.textAlign == TextHAlignment::LEFT) horizontal = 1;
    if (textDefinition.textAlign == TextHAlignment::CENTER) horizontal = 3;
    const auto align = static_cast<Device::TextAlign>((vertical << 4) | horizontal);

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDefinition definition = textDefinition;
    definition.fontSize = saturated<int32_t>(definition.fontSize * scale);
    definition.boundingSize.width *= scale;
    definition.boundingSize.height *= scale;
    definition.lineWidth *= scale;
    definition.shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data pixels = Device::getTextureDataForText(text, definition, align, width, height, premultiplied);
    if (pixels.isNull()) return false;

    const PixelFormat defaultFormat = getDefaultAlphaPixelFormat();
    unsigned char* data = pixels.getBytes();
    ssize_t dataLen = pixels.getSize();
    PixelFormat format = PixelFormat::RGBA8888;
    unsigned char* converted = data;
    if (defaultFormat != PixelFormat::AUTO && defaultFormat != PixelFormat::RGBA8888) {
        format = convertRGBA8888ToFormat(data, dataLen, defaultFormat, &converted, &dataLen);
    }
    const bool uploaded = initWithData(converted, dataLen, format, width, height, Size::ZERO);
    if (converted != data) free(converted);
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (!_name) return false;
    const PixelFormatTraits* traits = findPixelFormatTraits(_pixelFormat);
    if (!traits) return false;
    GL::bindTexture2D(_name);
    glDispatch().TexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, traits->format, traits->type, data);
    return true;
}

Size Texture2D::getContentSize() const {
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program) {
    if (program) program->retain();
    if (_shaderProgram) _shaderProgram->release();
    _shaderProgram = program;
}

void Texture2D::setTexParameters(const TextureSamplingParams& params) {
    GLDispatch& gl = glDispatch();
    GL::bindTexture2D(_name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
}

void Texture2D::setAntiAliasTexParameters() { setFiltering(true); }

void Texture2D::setAliasTexParameters() { setFiltering(false); }

void Texture2D::setFiltering(bool antialias) {
    if (_antialiasEnabled == antialias) return;
    _antialiasEnabled = antialias;
    if (!_name) return;
    GL::bindTexture2D(_name);
    GLDispatch& gl = glDispatch();
    const GLint minFilter = _hasMipmaps ? (antialias ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                        : (antialias ? GL_LINEAR : GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialias ? GL_LINEAR : GL_NEAREST);
}

void Texture2D::generateMipmap() {
    GL::bindTexture2D(_name);
    glDispatch().GenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

void Texture2D::releaseGLTexture() {
    if (_name) GL::deleteTexture(_name);
    _name = 0;
}

void Texture2D::drawAtPoint(const Vec2& point) {
    const float w = _pixelsWide * _maxS;
    const float h = _pixelsHigh * _maxT;
    const float vertices[8] = {point.x, point.y, point.x + w, point.y, point.x, point.y + h, point.x + w, point.y + h};
    drawQuad(vertices);
}

void Texture2D::drawInRect(const Rect& rect) {
    const float x0 = rect.origin.x, y0 = rect.origin.y;
    const float x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    const float vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    drawQuad(vertices);
}

void Texture2D::drawQuad(const float* vertices) {
    if (!_shaderProgram) return;
    const float coordinates[8] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(_name);
    GLDispatch& gl = glDispatch();
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

std::string Texture2D::getDescription() const {
    return StringUtils::format("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
                               static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
}

const char* Texture2D::getStringForFormat() const {
    switch (_pixelFormat) {
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::A8:
        return "A8";
    case PixelFormat::I8:
        return "I8";
    case PixelFormat::AI88:
        return "AI88";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    case PixelFormat::PVRTC4:
        return "PVRTC4";
    case PixelFormat::PVRTC4A:
        return "PVRTC4A";
    case PixelFormat::PVRTC2:
        return "PVRTC2";
    case PixelFormat::PVRTC2A:
        return "PVRTC2A";
    case PixelFormat::ETC:
        return "ETC";
    case PixelFormat::S3TC_DXT1:
        return "S3TC_DXT1";
    case PixelFormat::S3TC_DXT3:
        return "S3TC_DXT3";
    case PixelFormat::S3TC_DXT5:
        return "S3TC_DXT5";
    case PixelFormat::ATC_RGB:
        return "ATC_RGB";
    case PixelFormat::ATC_EXPLICIT_ALPHA:
        return "ATC_EXPLICIT_ALPHA";
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return "ATC_INTERPOLATED_ALPHA";
    default:
        return nullptr;
    }
}

int Texture2D::getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }

int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const {
    const PixelFormatTraits* traits = findPixelFormatTraits(format);
    return traits ? traits->bpp : 0;
}

// ---- nine-patch insets ----

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!_ninePatchInfo) _ninePatchInfo = new NinePatchCapInsets();
    if (!spriteFrame)
        _ninePatchInfo->textureCapInsets = capInsets;
    else
        _ninePatchInfo->frameCapInsets[spriteFrame] = capInsets;
}

Rect Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const {
    if (!_ninePatchInfo) return Rect::ZERO;
    if (spriteFrame) {
        const auto it = _ninePatchInfo->frameCapInsets.find(spriteFrame);
        if (it != _ninePatchInfo->frameCapInsets.end()) return it->second;
    }
    return _ninePatchInfo->textureCapInsets;
}

void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame) {
    if (_ninePatchInfo) _ninePatchInfo->frameCapInsets.erase(spriteFrame);
}

} // namespace talvik2d
