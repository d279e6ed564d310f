#include "mesh3d/BillBoard.h"

#include <cmath>

#include "device/LoadReport.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"

namespace talvik2d {

namespace {

template <class Init> BillBoard* createBillBoard(BillBoard::Mode mode, Init&& init) {
    auto* billboard = new (std::nothrow) BillBoard();
    if (billboard && init(billboard)) {
        billboard->setMode(mode);
        billboard->autorelease();
        return billboard;
    }
    delete billboard;
    return nullptr;
}

Vec3 billboardAxis(const Mat4& m, int index) { return Vec3(m.m[index * 4], m.m[index * 4 + 1], m.m[index * 4 + 2]); }

} // namespace

BillBoard::BillBoard() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

BillBoard::~BillBoard() = default;

BillBoard* BillBoard::create(Mode mode) {
    return createBillBoard(mode, [](BillBoard* b) { return b->init(); });
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    LoadReport report("BillBoard"); // the loader the script called, not the sprite underneath
    return createBillBoard(mode, [&](BillBoard* b) { return b->initWithFile(filename); });
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    LoadReport report("BillBoard");
    return createBillBoard(mode, [&](BillBoard* b) { return b->initWithFile(filename, rect); });
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    return createBillBoard(mode, [&](BillBoard* b) { return b->initWithTexture(texture); });
}

void BillBoard::setMode(Mode mode) {
    _mode = mode;
    _modeDirty = true;
}

void BillBoard::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) return;
    const bool visibleByCamera = isVisitableByVisitingCamera();
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Camera* camera = Camera::getVisitingCamera();
    computeBillboardTransform(camera ? camera->getNodeToWorldTransform() : Mat4());
    flags |= FLAGS_TRANSFORM_DIRTY | RenderCommand::FLAGS_RENDER_AS_3D;

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (!child || child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            if (Node* child = _children.at(i)) child->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(MatrixStackType::MODELVIEW);
}

void BillBoard::computeBillboardTransform(const Mat4& cameraWorld) {
    const Vec3 anchor(_anchorPointInPoints.x, _anchorPointInPoints.y, 0.0f);
    Mat4 anchorWorld = _modelViewTransform;
    anchorWorld.translate(anchor);

    Vec3 direction;
    if (_mode == Mode::FaceCameraPosition) {
        direction = anchorWorld.getTranslation() - cameraWorld.getTranslation();
    } else if (_mode == Mode::FaceCameraPlane) {
        cameraWorld.transformVector(Vec3(0.0f, 0.0f, -1.0f), &direction);
    }
    _modeDirty = false;
    if (direction.length() < 2e-37f) direction = billboardAxis(cameraWorld, 2);
    direction.normalize();

    Vec3 up;
    cameraWorld.transformVector(Vec3(0.0f, 1.0f, 0.0f), &up);
    Vec3 x, y;
    Vec3::cross(direction, up, &x);
    x.normalize();
    Vec3::cross(x, direction, &y);
    y.normalize();

    const float lx = billboardAxis(anchorWorld, 0).length();
    const float ly = billboardAxis(anchorWorld, 1).length();
    const float lz = billboardAxis(anchorWorld, 2).length();
    Mat4 billboard;
    const Vec3 axes[3] = {x * lx, y * ly, direction * -lz};
    for (int c = 0; c < 3; ++c) {
        billboard.m[c * 4] = axes[c].x;
        billboard.m[c * 4 + 1] = axes[c].y;
        billboard.m[c * 4 + 2] = axes[c].z;
    }
    const Vec3 position = anchorWorld.getTranslation();
    billboard.m[12] = position.x;
    billboard.m[13] = position.y;
    billboard.m[14] = position.z;
    billboard.translate(-anchor.x, -anchor.y, -anchor.z);

    _modelViewTransform = billboard;
    _billboardTransform = billboard;
    _camWorldMat = cameraWorld;
}

void BillBoard::draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t flags) {
    if (!_texture || !renderer) return;
    flags |= RenderCommand::FLAGS_RENDER_AS_3D;
    TrianglesCommand& command = ownCommand();
    command.init(0.0f, _texture->getName(), getGLProgramState(), _blendFunc, drawnTriangles(), _modelViewTransform,
                 flags);
    command.setTransparent(true);
    command.set3D(true);
    renderer->addCommand(&command);
}

} // namespace talvik2d
