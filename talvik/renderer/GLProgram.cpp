#include "renderer/GLProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "renderer/DirectorLink.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "runtime/Log.h"

namespace talvik2d {

const char* const GLProgram::BUILTIN_UNIFORM_NAMES[UNIFORM_MAX] = {
    "ZQ_AmbientColor", "ZQ_PMatrix",  "ZQ_MVMatrix", "ZQ_MVPMatrix", "ZQ_NormalMatrix", "ZQ_Time",     "ZQ_SinTime",
    "ZQ_CosTime",      "ZQ_Random01", "ZQ_Texture0", "ZQ_Texture1",  "ZQ_Texture2",     "ZQ_Texture3",
};

const char* const GLProgram::ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX] = {
    "a_position", "a_color",       "a_texCoord",   "a_texCoord1", "a_texCoord2", "a_texCoord3",
    "a_normal",   "a_blendWeight", "a_blendIndex", "a_tangent",   "a_binormal",
};

namespace {
// Attributes 0 to 6 get fixed locations so vertex data can be set up without asking each program.
constexpr int kPredefinedAttribs = 7;

const char* const kVertexPrecision = "precision highp float;\n precision highp int;\n";
const char* const kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";

const std::string& builtinDeclarations() {
    static const std::string text = [] {
        static const char* const types[GLProgram::UNIFORM_MAX] = {
            nullptr, "mat4", "mat4",      "mat4",      "mat3",      "vec4",      "vec4",
            "vec4",  "vec4", "sampler2D", "sampler2D", "sampler2D", "sampler2D",
        };
        std::string out;
        for (int i = GLProgram::UNIFORM_P_MATRIX; i < GLProgram::UNIFORM_MAX; ++i) {
            out += "uniform ";
            out += types[i];
            out += ' ';
            out += GLProgram::BUILTIN_UNIFORM_NAMES[i];
            out += ";\n";
        }
        out += "//ZQ INCLUDES END\n\n";
        return out;
    }();
    return text;
}

std::string defineText(const std::string& defines) {
    if (defines.empty()) return std::string();
    std::string out = "#define ";
    for (char c : defines) {
        if (c == ';') {
            out += "\n#define ";
        } else {
            out += c;
        }
    }
    out += "\n";
    return out;
}

// Shader files follow the file rules (search paths, resolution directories, signed files) like every
// other file; one the search paths do not find is named, and *found is false.
std::string readShaderFile(const std::string& filename, bool* found) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(filename) : std::string();
    // An absolute path comes back from the search as it is, there or not.
    *found = !fullPath.empty() && files->isFileExist(fullPath);
    if (!*found) {
        LoadReport::cannotLoad("GLProgram", filename);
        return std::string();
    }
    return files->getStringFromFile(fullPath);
}

const char* shaderKind(GLenum type) { return type == GL_VERTEX_SHADER ? "vertex" : "fragment"; }
} // namespace

// ---- creation

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, std::string());
}

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines) {
    GLProgram* program = new (std::nothrow) GLProgram();
    if (!program) return nullptr;
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeDefines) || !program->link()) {
        program->release();
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return createWithFilenames(vShaderFilename, fShaderFilename, std::string());
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines) {
    GLProgram* program = new (std::nothrow) GLProgram();
    if (!program) return nullptr;
    if (!program->initWithFilenames(vShaderFilename, fShaderFilename, compileTimeDefines) || !program->link()) {
        program->release();
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() {
    GLDispatch& gl = glDispatch();
    if (_vertShader) gl.DeleteShader(_vertShader);
    if (_fragShader) gl.DeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program) GL::deleteProgram(_program);
    clearUniformValueCache();
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, std::string());
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeDefines) {
    GLDispatch& gl = glDispatch();
    _program = gl.CreateProgram();
    _linked = false;
    const std::string defines = defineText(compileTimeDefines);
    _vertShader = _fragShader = 0;
    if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray, defines)) {
        return false;
    }
    if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, defines)) {
        return false;
    }
    if (_vertShader) gl.AttachShader(_program, _vertShader);
    if (_fragShader) gl.AttachShader(_program, _fragShader);
    clearUniformValueCache();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return initWithFilenames(vShaderFilename, fShaderFilename, std::string());
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeDefines) {
    bool found = false;
    const std::string vertexSource = readShaderFile(vShaderFilename, &found);
    if (!found) return false;
    const std::string fragmentSource = readShaderFile(fShaderFilename, &found);
    if (!found) return false;
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str(), compileTimeDefines);
}

bool GLProgram::compileShader(unsigned int* shader, unsigned int type, const char* source, const std::string& defines) {
    if (!source) return false;
    GLDispatch& gl = glDispatch();
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        builtinDeclarations().c_str(),
        defines.c_str(),
        source,
    };
    *shader = gl.CreateShader(type);
    gl.ShaderSource(*shader, 4, sources, nullptr);
    gl.CompileShader(*shader);
    GLint status = GL_FALSE;
    gl.GetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        log("GLProgram: the %s shader does not compile: %s", shaderKind(type), logForShader(*shader).c_str());
        return false;
    }
    return true;
}

// ---- linking

void GLProgram::bindPredefinedVertexAttribs() {
    GLDispatch& gl = glDispatch();
    for (int i = 0; i < kPredefinedAttribs; ++i) gl.BindAttribLocation(_program, i, ATTRIBUTE_NAMES[i]);
}

bool GLProgram::link() {
    _linked = false;
    if (!_program) {
        log("GLProgram: nothing to link");
        return false;
    }
    GLDispatch& gl = glDispatch();
    bindPredefinedVertexAttribs();
    gl.LinkProgram(_program);
    GLint status = GL_FALSE;
    gl.GetProgramiv(_program, GL_LINK_STATUS, &status);
    _linked = status == GL_TRUE;
    if (_linked) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        log("GLProgram: program %u does not link: %s", _program, getProgramLog().c_str());
        _vertexAttribs.clear();
        _userUniforms.clear();
    }
    if (_vertShader) gl.DeleteShader(_vertShader);
    if (_fragShader) gl.DeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return _linked;
}

void GLProgram::parseVertexAttribs() {
    GLDispatch& gl = glDispatch();
    _vertexAttribs.clear();
    GLint count = 0;
    gl.GetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0) return;
    GLint maxLength = 0;
    gl.GetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        VertexAttrib attrib;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                           name.data());
        attrib.name.assign(name.data(), static_cast<size_t>(length > 0 ? length : 0));
        attrib.size = size;
        attrib.type = type;
        attrib.index = static_cast<unsigned int>(gl.GetAttribLocation(_program, attrib.name.c_str()));
        _vertexAttribs[attrib.name] = attrib;
    }
}

void GLProgram::parseUniforms() {
    GLDispatch& gl = glDispatch();
    _userUniforms.clear();
    GLint count = 0;
    gl.GetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    if (count <= 0) return;
    GLint maxLength = 0;
    gl.GetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                            name.data());
        std::string uniformName(name.data(), static_cast<size_t>(length > 0 ? length : 0));
        if (uniformName.compare(0, 3, "ZQ_") == 0) continue;
        const size_t bracket = uniformName.rfind('[');
        if (bracket != std::string::npos) uniformName.erase(bracket);
        Uniform uniform;
        uniform.name = uniformName;
        uniform.size = size;
        uniform.type = type;
        uniform.location = gl.GetUniformLocation(_program, uniformName.c_str());
        _userUniforms[uniformName] = uniform;
    }
}

void GLProgram::updateUniforms() {
    GLDispatch& gl = glDispatch();
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        _builtInUniforms[i] = _linked ? gl.GetUniformLocation(_program, BUILTIN_UNIFORM_NAMES[i]) : -1;
    }
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;
    if (!_linked) return; // a program that failed to link is never put in use
    use();
    for (int unit = 0; unit < 4; ++unit) {
        const int location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use() {
    // The failed link was logged once; a draw per frame should not repeat it.
    if (!_linked) return;
    GL::useProgram(_program);
}

// ---- built-in uniforms

void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(DirectorLink::getModelViewMatrix()); }

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    const Mat4 projection = DirectorLink::getProjectionMatrix();
    if (_flags.usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags.usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags.usesMVP) {
        const Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
    if (_flags.usesNormal) {
        Mat4 normal = modelView;
        normal.m[12] = normal.m[13] = normal.m[14] = 0.0f;
        normal.inverse();
        normal.transpose();
        const float upperLeft[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                    normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], upperLeft, 1);
    }
    if (_flags.usesTime) {
        const float t = static_cast<float>(DirectorLink::getTotalFrames()) * DirectorLink::getAnimationInterval();
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }
    if (_flags.usesRandom) {
        constexpr float scale = 1.0f / 2147483648.0f; // 2^-31
        const float r0 = static_cast<float>(std::rand()) * scale;
        const float r1 = static_cast<float>(std::rand()) * scale;
        const float r2 = static_cast<float>(std::rand()) * scale;
        const float r3 = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// ---- look-ups

GLProgram::Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

GLProgram::VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

int GLProgram::getUniformLocation(const std::string& name) const {
    return glDispatch().GetUniformLocation(_program, name.c_str());
}

int GLProgram::getUniformLocationForName(const char* name) const {
    if (!name) return -1;
    return glDispatch().GetUniformLocation(_program, name);
}

int GLProgram::getAttribLocation(const std::string& name) const {
    return glDispatch().GetAttribLocation(_program, name.c_str());
}

void GLProgram::bindAttribLocation(const std::string& name, unsigned int index) {
    glDispatch().BindAttribLocation(_program, index, name.c_str());
}

int GLProgram::getBuiltinUniformLocation(int index) const {
    return index >= 0 && index < UNIFORM_MAX ? _builtInUniforms[index] : -1;
}

std::string GLProgram::logForShader(unsigned int shader) {
    if (!shader) return std::string();
    GLDispatch& gl = glDispatch();
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return std::string();
    std::vector<GLchar> text(static_cast<size_t>(length));
    GLsizei written = 0;
    gl.GetShaderInfoLog(shader, length, &written, text.data());
    return std::string(text.data(), static_cast<size_t>(written > 0 ? written : 0));
}

std::string GLProgram::getVertexShaderLog() const { return logForShader(_vertShader); }

std::string GLProgram::getFragmentShaderLog() const { return logForShader(_fragShader); }

std::string GLProgram::getProgramLog() const {
    if (!_program) return std::string();
    GLDispatch& gl = glDispatch();
    GLint length = 0;
    gl.GetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return std::string();
    std::vector<GLchar> text(static_cast<size_t>(length));
    GLsizei written = 0;
    gl.GetProgramInfoLog(_program, length, &written, text.data());
    return std::string(text.data(), static_cast<size_t>(written > 0 ? written : 0));
}

void GLProgram::reset() {
    _program = 0;
    _vertShader = 0;
    _fragShader = 0;
    for (int& location : _builtInUniforms) location = 0;
    _linked = false;
    clearUniformValueCache();
}

std::string GLProgram::getDescription() const {
    char text[128];
    std::snprintf(text, sizeof text, "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

// ---- uniform values

void GLProgram::clearUniformValueCache() { _uniformValues.clear(); }

bool GLProgram::updateUniformLocation(int location, const void* data, unsigned int bytes) {
    if (location < 0) return false;
    const unsigned char* incoming = static_cast<const unsigned char*>(data);
    auto it = _uniformValues.find(location);
    if (it == _uniformValues.end()) {
        _uniformValues.emplace(location, std::vector<unsigned char>(incoming, incoming + bytes));
        return true;
    }
    std::vector<unsigned char>& cached = it->second;
    // A cached copy shorter than the new value cannot be equal to it, and comparing would read past it.
    if (cached.size() >= bytes && std::memcmp(cached.data(), incoming, bytes) == 0) return false;
    if (cached.size() < bytes) cached.resize(bytes);
    std::memcpy(cached.data(), incoming, bytes);
    return true;
}

namespace {
// Sends the values with the GL setter when they differ from the last ones at the location.
template <typename Setter, typename... Values>
void sendValues(GLProgram* program, int location, Setter setter, Values... values) {
    using Element = std::common_type_t<Values...>;
    const Element bytes[] = {values...};
    if (program->updateUniformLocation(location, bytes, sizeof bytes)) setter(location, values...);
}

// The same for arrays of `count` elements of `floatsPerElement` floats each.
template <typename Setter, typename... Extra>
void sendArray(GLProgram* program, int location, Setter setter, const float* floats, unsigned int floatsPerElement,
               unsigned int count, Extra... extra) {
    if (program->updateUniformLocation(location, floats, sizeof(float) * floatsPerElement * count)) {
        setter(location, static_cast<GLsizei>(count), extra..., floats);
    }
}
} // namespace

void GLProgram::setUniformLocationWith1i(int location, int i1) {
    sendValues(this, location, glDispatch().Uniform1i, i1);
}

void GLProgram::setUniformLocationWith2i(int location, int i1, int i2) {
    sendValues(this, location, glDispatch().Uniform2i, i1, i2);
}

void GLProgram::setUniformLocationWith3i(int location, int i1, int i2, int i3) {
    sendValues(this, location, glDispatch().Uniform3i, i1, i2, i3);
}

void GLProgram::setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4) {
    sendValues(this, location, glDispatch().Uniform4i, i1, i2, i3, i4);
}

void GLProgram::setUniformLocationWith1f(int location, float f1) {
    sendValues(this, location, glDispatch().Uniform1f, f1);
}

void GLProgram::setUniformLocationWith2f(int location, float f1, float f2) {
    sendValues(this, location, glDispatch().Uniform2f, f1, f2);
}

void GLProgram::setUniformLocationWith3f(int location, float f1, float f2, float f3) {
    sendValues(this, location, glDispatch().Uniform3f, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4) {
    sendValues(this, location, glDispatch().Uniform4f, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith1fv(int location, const float* floats, unsigned int numberOfArrays) {
    sendArray(this, location, glDispatch().Uniform1fv, floats, 1, numberOfArrays);
}

void GLProgram::setUniformLocationWith2fv(int location, const float* floats, unsigned int numberOfArrays) {
    sendArray(this, location, glDispatch().Uniform2fv, floats, 2, numberOfArrays);
}

void GLProgram::setUniformLocationWith3fv(int location, const float* floats, unsigned int numberOfArrays) {
    sendArray(this, location, glDispatch().Uniform3fv, floats, 3, numberOfArrays);
}

void GLProgram::setUniformLocationWith4fv(int location, const float* floats, unsigned int numberOfArrays) {
    sendArray(this, location, glDispatch().Uniform4fv, floats, 4, numberOfArrays);
}

void GLProgram::setUniformLocationWithMatrix2fv(int location, const float* matrixArray, unsigned int numberOfMatrices) {
    sendArray(this, location, glDispatch().UniformMatrix2fv, matrixArray, 4, numberOfMatrices, GLboolean(GL_FALSE));
}

void GLProgram::setUniformLocationWithMatrix3fv(int location, const float* matrixArray, unsigned int numberOfMatrices) {
    sendArray(this, location, glDispatch().UniformMatrix3fv, matrixArray, 9, numberOfMatrices, GLboolean(GL_FALSE));
}

void GLProgram::setUniformLocationWithMatrix4fv(int location, const float* matrixArray, unsigned int numberOfMatrices) {
    sendArray(this, location, glDispatch().UniformMatrix4fv, matrixArray, 16, numberOfMatrices, GLboolean(GL_FALSE));
}

} // namespace talvik2d
