#pragma once

#include "renderer/BackgroundPainter.h"
#include "scene/graph/CameraBackgroundBrush.h"

namespace talvik2d {

class TextureCube;

// Draws a cube texture around the camera, turned with the camera's rotation.
class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // Null when a face cannot be loaded.
    static CameraBackgroundSkyBoxBrush* create(const std::string& positiveX, const std::string& negativeX,
                                               const std::string& positiveY, const std::string& negativeY,
                                               const std::string& positiveZ, const std::string& negativeZ);
    // A brush without a texture.
    static CameraBackgroundSkyBoxBrush* create();

    ~CameraBackgroundSkyBoxBrush() override;

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    bool isValid() override { return _actived; }
    bool init() override;
    virtual void setTextureValid(bool valid) { _textureValid = valid; }

    // Retained; bound to the program's "u_Env".
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }
    void setActived(bool actived) { _actived = actived; }
    bool isActived() const { return _actived; }
    bool isTextureValid() const { return _textureValid; }

protected:
    CameraBackgroundSkyBoxBrush() = default;
    // The program state and the cube geometry, made at the first draw (GL is there by then).
    bool prepare();

    BackgroundPainter::SkyboxGeometry _geometry;
    TextureCube* _texture = nullptr;
    bool _actived = true;
    bool _textureValid = true;
};

} // namespace talvik2d
