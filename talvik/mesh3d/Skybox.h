#pragma once

#include <string>

#include "renderer/BackgroundPainter.h"
#include "renderer/CustomCommand.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class TextureCube;

// A cube map drawn on the far plane behind the scene: it turns with the camera but never moves with it.
class Skybox : public Node {
public:
    // Autoreleased. Returned also when the cube map cannot be made; such a sky box draws nothing.
    static Skybox* create(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
                          const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);
    static Skybox* create();

    // The cube map from six files; false when it cannot be made.
    bool init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
              const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);
    // The program state and the cube's buffers.
    bool init() override;

    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }
    // Makes the buffers again after the graphics context was recreated.
    void reload();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Skybox();
    ~Skybox() override;

protected:
    void onDraw(const Mat4& transform, uint32_t flags);

    BackgroundPainter::SkyboxGeometry _geometry;
    CustomCommand _customCommand;
    TextureCube* _texture = nullptr;
};

} // namespace talvik2d
