#pragma once

#include <string>

#include "runtime/Mat4.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

enum class BillBoardMode : int {
    FaceCameraPosition = 0, // the normal points from the camera position to the billboard
    FaceCameraPlane = 1,    // the normal is the camera's viewing direction
};

// A sprite that turns its face to the camera being visited, keeping its world position and the lengths
// of its world axes; its own rotation plays no part.
class BillBoard : public Sprite {
public:
    using Mode = BillBoardMode;

    // Each autoreleased; null when the sprite cannot be set up.
    static BillBoard* create(Mode mode = Mode::FaceCameraPosition);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::FaceCameraPosition);
    static BillBoard* create(const std::string& filename, const Rect& rect, Mode mode = Mode::FaceCameraPosition);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::FaceCameraPosition);

    void setMode(Mode mode);
    Mode getMode() const { return _mode; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const Mat4& getBillboardTransform() const { return _billboardTransform; }

    BillBoard();
    ~BillBoard() override;

protected:
    // Rebuilds the model-view matrix from the camera's world matrix.
    void computeBillboardTransform(const Mat4& cameraWorld);

    Mat4 _camWorldMat;
    Mat4 _billboardTransform;
    Mode _mode = Mode::FaceCameraPosition;
    bool _modeDirty = false;
};

} // namespace talvik2d
