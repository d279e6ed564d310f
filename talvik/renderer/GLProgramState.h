#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <sys/types.h>

#include "renderer/UniformSetting.h"
#include "renderer/VertexAttributeSetting.h"
#include "runtime/Ref.h"

namespace talvik2d {

class GLProgram;
class Mat4;
class Node;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;

// What one user of a shared program (a node, a mesh, a material pass) feeds it: a value for each user
// uniform, a pointer or callback for each vertex attribute, the texture units of its samplers and
// named auto-bindings. Render commands apply it before they draw. Main thread only.
class GLProgramState : public Ref {
public:
    // A new state filled from the program; autoreleased. Null without a program.
    static GLProgramState* create(GLProgram* program);
    // The state every user of the program shares (from the program-state registry).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // The shared state of the program cached under that name; null when there is none.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    // The program cached under "vertex+fragment+defines", built and cached when missing; then a new
    // state of its own (not the shared one).
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);

    // Same program, copies of every setting and callback, no node binding; autoreleased.
    GLProgramState* clone() const;

    void apply(const Mat4& modelView);
    // Uses the program and sends its built-in uniforms.
    void applyGLProgram(const Mat4& modelView);
    // Nothing when no attribute was ever set; the flag says whether the arrays are enabled first.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // Another program: settings are rebuilt from it, the node binding is dropped, texture units restart
    // at 1 for new sampler names; known sampler names and auto-bindings are kept.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glprogram; }

    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    void setVertexAttribCallback(const std::string& name, const VertexAttributeSetting::Callback& callback);
    void setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized, int stride,
                                const void* pointer);
    // Null for a name the program does not have.
    VertexAttributeSetting* getVertexAttributeSetting(const std::string& name);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    // Null for a name or location the program does not have.
    UniformSetting* getUniformSetting(const std::string& name);
    UniformSetting* getUniformSetting(int uniformLocation);

    // Unknown names and locations are ignored.
    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformSetting::Callback& callback);
    // The texture is not retained. A sampler keeps its unit; a new one takes the next free unit, and
    // one past the GL state cache's units is refused with a log line.
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, unsigned int textureId);

    void setUniformInt(int uniformLocation, int value);
    void setUniformFloat(int uniformLocation, float value);
    void setUniformVec2(int uniformLocation, const Vec2& value);
    void setUniformVec2v(int uniformLocation, ssize_t size, const Vec2* pointer);
    void setUniformVec3(int uniformLocation, const Vec3& value);
    void setUniformVec3v(int uniformLocation, ssize_t size, const Vec3* pointer);
    void setUniformVec4(int uniformLocation, const Vec4& value);
    void setUniformMat4(int uniformLocation, const Mat4& value);
    void setUniformCallback(int uniformLocation, const UniformSetting::Callback& callback);
    void setUniformTexture(int uniformLocation, Texture2D* texture);
    void setUniformTexture(int uniformLocation, unsigned int textureId);

    // The unit given to a sampler name, or -1.
    int getTextureUnit(const std::string& uniformName) const;

    // Not retained.
    Node* getNodeBinding() const { return _nodeBinding; }
    // Stores the node and offers every recorded auto-binding to the resolvers.
    void setNodeBinding(Node* node);
    // Records the pair (replacing the uniform's earlier one) and offers it at once when a node is bound.
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    // Offers the pair, with this state and the bound node, to the resolvers.
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    const std::unordered_map<std::string, std::string>& getAutoBindings() const { return _autoBindings; }

    GLProgramState();
    ~GLProgramState() override;
    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

    // Retains the program and makes one setting per attribute and per user uniform; false without one.
    bool init(GLProgram* program);

private:
    void resetGLProgram();
    void setTextureOn(UniformSetting* setting, unsigned int textureId);

    GLProgram* _glprogram = nullptr;
    std::unordered_map<int, UniformSetting> _uniforms;
    std::unordered_map<std::string, int> _uniformsByName;
    std::unordered_map<std::string, VertexAttributeSetting> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    // Units 0 to 3 belong to the program's built-in samplers.
    int _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    Node* _nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> _autoBindings;
};

} // namespace talvik2d
