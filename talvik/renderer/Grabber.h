#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class GLProgram;
class Texture2D;

// The frame buffer a grid captures its subtree through into a texture, and the mesh draw that shows
// the texture afterwards. Main (GL) thread only.
class Grabber : public Ref {
public:
    static Grabber* create();
    ~Grabber() override;

    // False when the frame buffer with the texture attached is incomplete.
    bool attachTexture(Texture2D* texture);
    // Binds the frame buffer and clears it to transparent black (colour and depth).
    void beforeRender(Texture2D* texture);
    // Binds the frame buffer bound before and puts the clear colour back.
    void afterRender(Texture2D* texture);

    // Draws indexCount 16-bit indexed triangles of positions (3 floats) and texture coordinates (2) with
    // the texture, the program and the director's matrices; with depthTest, depth test and writes are on
    // for the draw and put back afterwards.
    static void drawMesh(GLProgram* program, Texture2D* texture, const float* vertices, const float* texCoords,
                         const unsigned short* indices, int indexCount, bool depthTest);

protected:
    Grabber();

    unsigned int _fbo = 0;
    int _oldFBO = 0;
    float _oldClearColor[4] = {0, 0, 0, 0};
};

} // namespace talvik2d
