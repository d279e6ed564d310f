#pragma once

#include <functional>

#include <sys/types.h>

#include "renderer/GLProgram.h"

namespace talvik2d {

class Mat4;
class Vec2;
class Vec3;
class Vec4;

// The value one program state feeds one user uniform: a plain value, a caller-owned array, or a
// callback. It keeps its own copy of the program's uniform record, so a program that is linked again
// cannot leave it pointing at a freed table entry.
class UniformSetting {
public:
    enum class Kind { VALUE = 0, POINTER = 1, CALLBACK_FN = 2 };
    using Callback = std::function<void(GLProgram*, GLProgram::Uniform*)>;

    UniformSetting();
    // VALUE with every value zero.
    UniformSetting(const GLProgram::Uniform& uniform, GLProgram* program);

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // The arrays stay owned by the caller and are read at every apply.
    void setFloatv(ssize_t count, const float* pointer);
    void setVec2v(ssize_t count, const Vec2* pointer);
    void setVec3v(ssize_t count, const Vec3* pointer);
    void setVec4v(ssize_t count, const Vec4* pointer);
    void setTexture(unsigned int textureId, int textureUnit);
    void setCallback(const Callback& callback);

    // Sends the value through the program's uniform value cache; the program must be in use.
    void apply();

    Kind getKind() const { return _kind; }
    const GLProgram::Uniform* getUniform() const { return &_uniform; }
    GLProgram* getGLProgram() const { return _program; }
    // Meaningful for a texture value only.
    unsigned int getTextureId() const { return _value.texture.textureId; }
    int getTextureUnit() const { return _value.texture.textureUnit; }

private:
    void setPointer(ssize_t count, const float* pointer);
    void becomeValue();

    GLProgram::Uniform _uniform;
    GLProgram* _program = nullptr;
    Kind _kind = Kind::VALUE;
    union Value {
        int intValue;
        float floats[16];
        struct {
            unsigned int textureId;
            int textureUnit;
        } texture;
        struct {
            const float* pointer;
            ssize_t count;
        } array;
    } _value;
    Callback _callback;
};

// The name some callers know it by.
using UniformValue = UniformSetting;

} // namespace talvik2d
