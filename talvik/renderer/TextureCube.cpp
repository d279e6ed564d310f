#include "renderer/TextureCube.h"

#include <cstdlib>
#include <new>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/LoadReport.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

using PF = Texture2D::PixelFormat;

constexpr int kFaceCount = 6;
const char* const kFaceNames[kFaceCount] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

// One decoded face: level 0 of its image, possibly converted into a buffer of its own.
struct Face {
    Image* image = nullptr;
    const unsigned char* pixels = nullptr;
    ssize_t length = 0;
    PF format = PF::NONE;
    int size = 0;
    unsigned char* converted = nullptr;

    ~Face() {
        if (converted) free(converted);
        if (image) image->release();
    }
};

ssize_t bytesOf(int size, PF format) {
    const Texture2D::PixelFormatTraits* traits = Texture2D::findPixelFormatTraits(format);
    return static_cast<ssize_t>(size) * size * traits->bpp / 8;
}

// Decodes one face and checks that its pixels can be handed to GL as they are.
bool readFace(const std::string& path, const char* faceName, Face& face) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        LoadReport::cannotLoad("TextureCube", path);
        return false;
    }
    face.image = new (std::nothrow) Image();
    if (!face.image || !face.image->initWithImageFile(fullPath)) {
        log("TextureCube: face %s \"%s\" cannot be read or decoded", faceName, path.c_str());
        return false;
    }
    Image* image = face.image;
    face.format = image->getRenderFormat();
    const Texture2D::PixelFormatTraits* traits = Texture2D::findPixelFormatTraits(face.format);
    if (!traits || traits->compressed) {
        log("TextureCube: face %s \"%s\" is in a format a cube face cannot take", faceName, path.c_str());
        return false;
    }
    if (image->getWidth() <= 0 || image->getWidth() != image->getHeight()) {
        log("TextureCube: face %s \"%s\" is %d x %d; cube faces are square", faceName, path.c_str(), image->getWidth(),
            image->getHeight());
        return false;
    }
    face.size = image->getWidth();
    if (image->getNumberOfMipmaps() > 1) {
        face.pixels = image->getMipmaps()[0].address;
        face.length = image->getMipmaps()[0].len;
    } else {
        face.pixels = image->getData();
        face.length = image->getDataLen();
    }
    if (!face.pixels || face.length < bytesOf(face.size, face.format)) {
        log("TextureCube: face %s \"%s\" holds fewer bytes than its size needs", faceName, path.c_str());
        return false;
    }
    face.length = bytesOf(face.size, face.format);
    return true;
}

// The format every face is uploaded in; faces in another one are converted to it.
bool unifyFormats(Face (&faces)[kFaceCount], const std::vector<std::string>& paths) {
    bool same = true;
    for (const Face& face : faces) same = same && face.format == faces[0].format;
    if (same) return true;
    for (int i = 0; i < kFaceCount; ++i) {
        Face& face = faces[i];
        if (face.format == PF::RGBA8888) continue;
        unsigned char* out = nullptr;
        ssize_t outLength = 0;
        const PF produced =
            Texture2D::convertDataToFormat(face.pixels, face.length, face.format, PF::RGBA8888, &out, &outLength);
        if (produced != PF::RGBA8888) {
            if (out && out != face.pixels) free(out);
            log("TextureCube: face %s \"%s\" cannot be converted to the cube's RGBA8888", kFaceNames[i],
                paths[i].c_str());
            return false;
        }
        face.converted = out;
        face.pixels = out;
        face.length = outLength;
        face.format = PF::RGBA8888;
    }
    return true;
}

} // namespace

TextureCube* TextureCube::create(const std::string& positiveX, const std::string& negativeX,
                                 const std::string& positiveY, const std::string& negativeY,
                                 const std::string& positiveZ, const std::string& negativeZ) {
    auto* cube = new (std::nothrow) TextureCube();
    if (cube && cube->init(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ)) {
        cube->autorelease();
        return cube;
    }
    delete cube;
    return nullptr;
}

TextureCube::TextureCube() = default;

TextureCube::~TextureCube() = default;

bool TextureCube::init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
                       const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ) {
    _imgPath = {positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ};
    return loadFaces();
}

bool TextureCube::reloadTexture() { return loadFaces(); }

bool TextureCube::loadFaces() {
    if (_imgPath.size() != kFaceCount) return false;
    Face faces[kFaceCount];
    for (int i = 0; i < kFaceCount; ++i) {
        if (!readFace(_imgPath[i], kFaceNames[i], faces[i])) return false;
        if (faces[i].size != faces[0].size) {
            log("TextureCube: face %s \"%s\" is %d pixels wide, face +X %d; cube faces share one size", kFaceNames[i],
                _imgPath[i].c_str(), faces[i].size, faces[0].size);
            return false;
        }
    }
    if (!unifyFormats(faces, _imgPath)) return false;

    GLDispatch& gl = glDispatch();
    GLuint name = 0;
    gl.GenTextures(1, &name);
    if (!name) return false;
    GL::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
    // Rows are packed: a wider alignment would read RGB rows past the end of the face's pixels.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool uploaded = true;
    for (int i = 0; i < kFaceCount && uploaded; ++i) {
        const PixelFormatTraits* traits = findPixelFormatTraits(faces[i].format);
        gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, static_cast<GLint>(traits->internalFormat), faces[i].size,
                      faces[i].size, 0, traits->format, traits->type, faces[i].pixels);
        if (gl.GetError() != GL_NO_ERROR) {
            log("TextureCube: GL refused face %s \"%s\"", kFaceNames[i], _imgPath[i].c_str());
            uploaded = false;
        }
    }
    if (uploaded) {
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
    if (!uploaded) {
        GL::deleteTexture(name);
        return false;
    }
    releaseGLTexture();
    setGLName(name);
    return true;
}

void TextureCube::setTexParameters(const TextureSamplingParams& params) {
    GLDispatch& gl = glDispatch();
    GL::bindTextureN(0, getName(), GL_TEXTURE_CUBE_MAP);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
}

} // namespace talvik2d
