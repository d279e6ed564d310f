#include "renderer/BuiltinShaders.h"

#include <string>

namespace talvik2d {
namespace BuiltinShaders {

namespace {

// Skinning: three palette rows per joint, up to four influences; influence n + 1 counts only when
// influence n did and its weight is above 0. Needs a_position declared first.
const char* const kSkinning = R"(
#define SKINNING_JOINT_COUNT 60
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void addInfluence(float index, float weight, inout vec4 row0, inout vec4 row1, inout vec4 row2) {
    int base = int(index) * 3;
    row0 += u_matrixPalette[base] * weight;
    row1 += u_matrixPalette[base + 1] * weight;
    row2 += u_matrixPalette[base + 2] * weight;
}

void blendedRows(out vec4 row0, out vec4 row1, out vec4 row2) {
    row0 = vec4(0.0);
    row1 = vec4(0.0);
    row2 = vec4(0.0);
    addInfluence(a_blendIndex.x, a_blendWeight.x, row0, row1, row2);
    if (a_blendWeight.y > 0.0) {
        addInfluence(a_blendIndex.y, a_blendWeight.y, row0, row1, row2);
        if (a_blendWeight.z > 0.0) {
            addInfluence(a_blendIndex.z, a_blendWeight.z, row0, row1, row2);
            if (a_blendWeight.w > 0.0) addInfluence(a_blendIndex.w, a_blendWeight.w, row0, row1, row2);
        }
    }
}

vec4 skinPosition(vec4 row0, vec4 row1, vec4 row2) {
    vec4 p = vec4(a_position.xyz, 1.0);
    return vec4(dot(p, row0), dot(p, row1), dot(p, row2), 1.0);
}

vec3 skinDirection(vec3 d, vec4 row0, vec4 row1, vec4 row2) {
    vec4 v = vec4(d, 0.0);
    return vec3(dot(v, row0), dot(v, row1), dot(v, row2));
}
)";

// Declarations and light varyings of the lit vertex stage. Works in eye space; with normal mapping the
// light vectors go to tangent space.
const char* const kLitVertexCommon = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
#if MAX_POINT_LIGHT_NUM
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#ifdef USE_NORMAL_MAPPING
#if MAX_DIRECTIONAL_LIGHT_NUM
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#else
varying vec3 v_normal;
#endif
varying vec2 v_texCoord;

vec3 toTangentSpace(vec3 v, vec3 t, vec3 b, vec3 n) {
    return vec3(dot(v, t), dot(v, b), dot(v, n));
}

void writeLightVaryings(vec4 ePosition, vec3 eNormal, vec3 eTangent, vec3 eBinormal) {
    vec3 n = normalize(eNormal);
    vec3 t = eTangent;
    vec3 b = eBinormal;
#ifdef USE_NORMAL_MAPPING
    t = normalize(eTangent);
    b = normalize(eBinormal);
#if MAX_DIRECTIONAL_LIGHT_NUM
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        v_dirLightDirection[i] = toTangentSpace(u_DirLightSourceDirection[i], t, b, n);
    }
#endif
#endif
#if MAX_POINT_LIGHT_NUM
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = u_PointLightSourcePosition[i] - ePosition.xyz;
#ifdef USE_NORMAL_MAPPING
        toLight = toTangentSpace(toLight, t, b, n);
#endif
        v_vertexToPointLightDirection[i] = toLight;
    }
#endif
#if MAX_SPOT_LIGHT_NUM
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = u_SpotLightSourcePosition[i] - ePosition.xyz;
#ifdef USE_NORMAL_MAPPING
        toLight = toTangentSpace(toLight, t, b, n);
        v_spotLightDirection[i] = toTangentSpace(u_SpotLightSourceDirection[i], t, b, n);
#endif
        v_vertexToSpotLightDirection[i] = toLight;
    }
#endif
#ifndef USE_NORMAL_MAPPING
    v_normal = eNormal;
#endif
}
)";

// The lit fragment stage: ambient plus the diffuse term of every light, times the base colour; with no
// light at all, the base colour alone. LIT_TEXTURED multiplies the base colour by the texture.
const char* const kLitFragmentCommon = R"(
#if MAX_DIRECTIONAL_LIGHT_NUM
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#else
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if MAX_POINT_LIGHT_NUM
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#else
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#else
varying vec3 v_normal;
#endif
varying vec2 v_texCoord;

vec3 diffuse(vec3 normal, vec3 toLight, vec3 color, float attenuation) {
    return color * max(dot(normal, toLight), 0.0) * attenuation;
}

float rangeAttenuation(vec3 toLight, float rangeInverse) {
    vec3 v = toLight * rangeInverse;
    return clamp(1.0 - dot(v, v), 0.0, 1.0);
}

void main() {
#ifdef LIT_TEXTURED
    vec4 base = texture2D(ZQ_Texture0, v_texCoord) * u_color;
#else
    vec4 base = u_color;
#endif
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)
#ifdef USE_NORMAL_MAPPING
    vec3 normal = normalize(2.0 * texture2D(u_normalTex, v_texCoord).xyz - 1.0);
#else
    vec3 normal = normalize(v_normal);
#endif
    vec3 light = u_AmbientLightSourceColor;
#if MAX_DIRECTIONAL_LIGHT_NUM
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 direction = normalize(v_dirLightDirection[i]);
#else
        vec3 direction = normalize(u_DirLightSourceDirection[i]);
#endif
        light += diffuse(normal, -direction, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if MAX_POINT_LIGHT_NUM
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToPointLightDirection[i];
        float attenuation = rangeAttenuation(toLight, u_PointLightSourceRangeInverse[i]);
        light += diffuse(normal, normalize(toLight), u_PointLightSourceColor[i], attenuation);
    }
#endif
#if MAX_SPOT_LIGHT_NUM
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToSpotLightDirection[i];
        float attenuation = rangeAttenuation(toLight, u_SpotLightSourceRangeInverse[i]);
#ifdef USE_NORMAL_MAPPING
        vec3 spotDirection = normalize(v_spotLightDirection[i]);
#else
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i]);
#endif
        vec3 toLightDirection = normalize(toLight);
        float cosAngle = dot(spotDirection, -toLightDirection);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], cosAngle);
        light += diffuse(normal, toLightDirection, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    gl_FragColor = base * vec4(light, 1.0);
#else
    gl_FragColor = base;
#endif
}
)";

} // namespace

const char* position3DVert() {
    return R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";
}

const char* skinPosition3DVert() {
    static const std::string text = std::string(R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
)") + kSkinning + R"(
void main() {
    vec4 row0, row1, row2;
    blendedRows(row0, row1, row2);
    gl_Position = ZQ_MVPMatrix * skinPosition(row0, row1, row2);
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";
    return text.c_str();
}

const char* color3DFrag() {
    return R"(
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";
}

const char* colorTexture3DFrag() {
    return R"(
uniform vec4 u_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(ZQ_Texture0, v_texCoord) * u_color;
}
)";
}

const char* positionNormalTexture3DVert() {
    static const std::string text = std::string(kLitVertexCommon) + R"(
void main() {
    vec4 ePosition = ZQ_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    writeLightVaryings(ePosition, ZQ_NormalMatrix * a_normal, ZQ_NormalMatrix * a_tangent,
                       ZQ_NormalMatrix * a_binormal);
#else
    writeLightVaryings(ePosition, ZQ_NormalMatrix * a_normal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = ZQ_PMatrix * ePosition;
}
)";
    return text.c_str();
}

const char* skinPositionNormalTexture3DVert() {
    static const std::string text = std::string(kLitVertexCommon) + kSkinning + R"(
void main() {
    vec4 row0, row1, row2;
    blendedRows(row0, row1, row2);
    vec4 ePosition = ZQ_MVMatrix * skinPosition(row0, row1, row2);
    vec3 eNormal = ZQ_NormalMatrix * skinDirection(a_normal, row0, row1, row2);
#ifdef USE_NORMAL_MAPPING
    writeLightVaryings(ePosition, eNormal, ZQ_NormalMatrix * skinDirection(a_tangent, row0, row1, row2),
                       ZQ_NormalMatrix * skinDirection(a_binormal, row0, row1, row2));
#else
    writeLightVaryings(ePosition, eNormal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = ZQ_PMatrix * ePosition;
}
)";
    return text.c_str();
}

const char* colorNormal3DFrag() { return kLitFragmentCommon; }

const char* colorNormalTexture3DFrag() {
    static const std::string text = std::string("#define LIT_TEXTURED 1\n") + kLitFragmentCommon;
    return text.c_str();
}

const char* particle3DVert() {
    return R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    v_color = a_color;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = ZQ_PMatrix * a_position;
}
)";
}

const char* particleTexture3DFrag() {
    return R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform vec4 u_color;
void main() {
    gl_FragColor = texture2D(ZQ_Texture0, v_texCoord) * v_color * u_color;
}
)";
}

const char* particleColor3DFrag() {
    return R"(
varying lowp vec4 v_color;
uniform vec4 u_color;
void main() {
    gl_FragColor = v_color * u_color;
}
)";
}

// The box is drawn on the far plane; the camera rotation gives the direction to sample.
const char* skyboxVert() {
    return R"(
attribute vec3 a_position;
uniform mat4 u_cameraRot;
varying vec3 v_reflect;
void main() {
    vec4 direction = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = direction.xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";
}

const char* skyboxFrag() {
    return R"(
uniform samplerCube u_Env;
uniform vec4 u_color;
varying vec3 v_reflect;
void main() {
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";
}

const char* terrainVert() {
    return R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";
}

// Up to four detail layers weighted by the alpha map, lit by one direction and an optional light map.
const char* terrainFrag() {
    return R"(
uniform vec3 u_lightDir;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
void main() {
    vec4 lightColor = vec4(1.0);
    if (u_has_light_map > 0) lightColor = texture2D(u_lightMap, v_texCoord);
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 weights = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * weights.r +
                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * weights.g +
                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * weights.b +
                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - weights.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";
}

} // namespace BuiltinShaders
} // namespace talvik2d
