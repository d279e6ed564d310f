#pragma once

#include <string>
#include <vector>

#include "renderer/Texture2D.h"

namespace talvik2d {

// A cube-map texture built from six image files, one per face in the order +X, -X, +Y, -Y, +Z, -Z.
// The cube map's name is the texture's GL name; the 2D sizes and pixel format stay unset.
class TextureCube : public Texture2D {
public:
    // Autoreleased; null when a face cannot be read or decoded, or when the faces do not form a cube.
    static TextureCube* create(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
                               const std::string& negativeY, const std::string& positiveZ,
                               const std::string& negativeZ);

    // Faces must be square, of one size, and in uncompressed formats; faces of different formats are
    // all uploaded as RGBA8888, since GL samples a cube only when its faces share one format. False
    // (with a log line naming the face) otherwise, and the cube keeps the texture it had.
    bool init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
              const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);

    // Builds the cube again from the stored paths; the old GL texture is deleted once the new one stands.
    bool reloadTexture();

    void setTexParameters(const TextureSamplingParams& params);

    const std::vector<std::string>& getImagePaths() const { return _imgPath; }

    ~TextureCube() override;

protected:
    TextureCube();

private:
    bool loadFaces();

    std::vector<std::string> _imgPath;
};

} // namespace talvik2d
