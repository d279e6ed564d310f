#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureFrameBuffer.h"
#include "runtime/Mat4.h"
#include "runtime/Rect.h"
#include "runtime/RgbaFloatColor.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Image;
class Sprite;

// An off-screen target: what is visited between begin and end is drawn into a texture, shown by the
// node's sprite. It can clear itself, draw its own children into the texture every frame (auto draw),
// and read its pixels back into an image or a PNG or JPEG file under the writable path.
class RenderTexture : public Node {
public:
    enum class ImageFormat { JPG = 0, PNG = 1 };

    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, unsigned int depthStencilFormat);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h);
    ~RenderTexture() override;

    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    // False when the pixels or the texture cannot be had or the frame buffer is incomplete.
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, unsigned int depthStencilFormat);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                unsigned int flags);
    void endToLua() { end(); }
    void clear(float r, float g, float b, float a);

    // A new image of the texture's pixels (top row first when flipped), owned by the caller; null
    // without a texture or for a pixel format other than RGBA8888.
    Image* newImage(bool flipImage = true);

    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;
    // Queues a save of what the frame drew so far, as PNG when the name contains ".png" (any case),
    // JPEG otherwise. The name is appended to the writable path: an absolute name or one with ".."
    // is refused (false).
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, ImageFormat format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);
    const RgbaFloatColor& getClearColor() const { return _clearColor; }
    void setClearColor(const RgbaFloatColor& color) { _clearColor = color; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    unsigned int getClearFlags() const { return _clearFlags; }
    void setClearFlags(unsigned int flags) { _clearFlags = flags; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    Sprite* getSprite() const { return _sprite; }
    // A null sprite is ignored.
    void setSprite(Sprite* sprite);
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }
    const Rect& getFullViewport() const { return _fullViewport; }
    Texture2D* getTexture() const { return _texture; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    RenderTexture();

    // With the matrices begin() found.
    void onBegin(const Mat4& projection, const Mat4& transform);
    void onEnd();
    // Queues a clear of the buffers in `flags` with the values as they stand: a span begun again before the frame
    // is drawn clears with its own.
    void queueClear(Renderer* renderer, CustomCommand* own, unsigned int flags, float depth);
    void onSaveToFile(const std::string& fullPath, bool isRGBA, const SaveCallback& callback);
    void applyTextureProjection();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullViewport;
    TextureFrameBuffer _frameBuffer;
    Texture2D* _texture = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    unsigned int _clearFlags = 0;
    RgbaFloatColor _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;
    GroupCommand _groupCommand;
    // The groups of the spans after the first begun in one frame, each with a queue of its own; used again every
    // frame.
    std::vector<std::unique_ptr<GroupCommand>> _moreGroups;
    size_t _moreGroupsUsed = 0;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    // One command per save still waiting for its frame, so saves in one frame keep their own names.
    struct PendingSave {
        CustomCommand command;
        bool done = false;
    };
    std::list<PendingSave> _saveCommands;
    SaveCallback _saveFileCallback;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

} // namespace talvik2d
