#include "renderer/UniformSetting.h"

#include <cstring>

#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "runtime/Mat4.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

UniformSetting::UniformSetting() { std::memset(&_value, 0, sizeof(_value)); }

UniformSetting::UniformSetting(const GLProgram::Uniform& uniform, GLProgram* program)
    : _uniform(uniform), _program(program) {
    std::memset(&_value, 0, sizeof(_value));
}

void UniformSetting::becomeValue() {
    _callback = nullptr;
    _kind = Kind::VALUE;
}

void UniformSetting::setInt(int value) {
    becomeValue();
    _value.intValue = value;
}

void UniformSetting::setFloat(float value) {
    becomeValue();
    _value.floats[0] = value;
}

void UniformSetting::setVec2(const Vec2& value) {
    becomeValue();
    _value.floats[0] = value.x;
    _value.floats[1] = value.y;
}

void UniformSetting::setVec3(const Vec3& value) {
    becomeValue();
    _value.floats[0] = value.x;
    _value.floats[1] = value.y;
    _value.floats[2] = value.z;
}

void UniformSetting::setVec4(const Vec4& value) {
    becomeValue();
    _value.floats[0] = value.x;
    _value.floats[1] = value.y;
    _value.floats[2] = value.z;
    _value.floats[3] = value.w;
}

void UniformSetting::setMat4(const Mat4& value) {
    becomeValue();
    std::memcpy(_value.floats, value.m, sizeof(_value.floats));
}

void UniformSetting::setPointer(ssize_t count, const float* pointer) {
    _callback = nullptr;
    _kind = Kind::POINTER;
    _value.array.pointer = pointer;
    _value.array.count = count;
}

void UniformSetting::setFloatv(ssize_t count, const float* pointer) { setPointer(count, pointer); }

// The vector classes are plain float members, so an array of them is an array of floats.
void UniformSetting::setVec2v(ssize_t count, const Vec2* pointer) {
    setPointer(count, reinterpret_cast<const float*>(pointer));
}

void UniformSetting::setVec3v(ssize_t count, const Vec3* pointer) {
    setPointer(count, reinterpret_cast<const float*>(pointer));
}

void UniformSetting::setVec4v(ssize_t count, const Vec4* pointer) {
    setPointer(count, reinterpret_cast<const float*>(pointer));
}

void UniformSetting::setTexture(unsigned int textureId, int textureUnit) {
    becomeValue();
    _value.texture.textureId = textureId;
    _value.texture.textureUnit = textureUnit;
}

void UniformSetting::setCallback(const Callback& callback) {
    _callback = callback;
    _kind = Kind::CALLBACK_FN;
}

void UniformSetting::apply() {
    if (!_program) return;
    const int location = _uniform.location;
    switch (_kind) {
    case Kind::CALLBACK_FN:
        if (_callback) _callback(_program, &_uniform);
        return;
    case Kind::POINTER: {
        const float* p = _value.array.pointer;
        const unsigned int count = _value.array.count > 0 ? static_cast<unsigned int>(_value.array.count) : 0;
        if (!p || count == 0) return;
        switch (_uniform.type) {
        case GL_FLOAT:
            _program->setUniformLocationWith1fv(location, p, count);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformLocationWith2fv(location, p, count);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformLocationWith3fv(location, p, count);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformLocationWith4fv(location, p, count);
            break;
        default:
            break;
        }
        return;
    }
    case Kind::VALUE: {
        const float* f = _value.floats;
        switch (_uniform.type) {
        case GL_INT:
            _program->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _program->setUniformLocationWith1f(location, f[0]);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformLocationWith2f(location, f[0], f[1]);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformLocationWith3f(location, f[0], f[1], f[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]);
            break;
        case GL_FLOAT_MAT4:
            _program->setUniformLocationWithMatrix4fv(location, f, 1);
            break;
        case GL_SAMPLER_2D:
            _program->setUniformLocationWith1i(location, _value.texture.textureUnit);
            GL::bindTexture2DN(static_cast<unsigned int>(_value.texture.textureUnit), _value.texture.textureId);
            break;
        case GL_SAMPLER_CUBE:
            _program->setUniformLocationWith1i(location, _value.texture.textureUnit);
            GL::bindTextureN(static_cast<unsigned int>(_value.texture.textureUnit), _value.texture.textureId,
                             GL_TEXTURE_CUBE_MAP);
            break;
        default:
            break;
        }
        return;
    }
    }
}

} // namespace talvik2d
