#include "renderer/BuiltinShaders.h"

#include <array>
#include <string>
#include <vector>

namespace talvik2d {
namespace BuiltinShaders {

namespace {

// ---- the parts several stages share, 2D and 3D alike ----

const char* const kPosition = "attribute vec4 a_position;\n";
const char* const kTexCoord = "attribute vec2 a_texCoord;\n";
const char* const kColor = "attribute vec4 a_color;\n";
const char* const kNormal = "attribute vec3 a_normal;\n";
const char* const kFragmentColorVarying = "varying lowp vec4 v_fragmentColor;\n";
const char* const kTexCoordVarying = "varying mediump vec2 v_texCoord;\n";
const char* const kColorVarying = "varying lowp vec4 v_color;\n";
const char* const kUColor = "uniform vec4 u_color;\n";
const char* const kTextColor = "uniform vec4 u_textColor;\n";
const char* const kEffectColor = "uniform vec4 u_effectColor;\n";
const char* const kBlank = "\n";

const char* const kMVPPosition = "gl_Position = ZQ_MVPMatrix * a_position;";
const char* const kVertexColor = "v_fragmentColor = a_color;";
const char* const kVertexTexCoord = "v_texCoord = a_texCoord;";
// Model files keep their texture rows from the bottom up.
const char* const kFlippedTexCoord = "v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);";
const char* const kTexturedColor = "gl_FragColor = v_fragmentColor * texture2D(ZQ_Texture0, v_texCoord);";

// Skinning: three palette rows per joint, up to four influences; influence n + 1 counts only when
// influence n did and its weight is above 0. Needs a_position declared first.
const char* const kSkinning = R"(#define SKINNING_JOINT_COUNT 60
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

// Declarations (after the position, texture coordinate and normal) and light varyings of the lit vertex stage. Works in
// eye space; with normal mapping the light vectors go to tangent space.
const char* const kLitVertexLights = R"(#ifdef USE_NORMAL_MAPPING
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
const char* const kLitFragment = R"(#if MAX_DIRECTIONAL_LIGHT_NUM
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

// One stage: a define before everything (for a stage that is another with a switch on), its declarations
// (whole lines) and its main's lines; a stage whose last part holds its own main has none.
struct StageSource {
    Stage stage;
    std::vector<const char*> parts;
    std::vector<const char*> body;
    const char* define = nullptr;
};

std::string compose(const StageSource& source) {
    std::string text = source.define ? source.define : "";
    text += "\n";
    for (const char* part : source.parts) text += part;
    if (source.body.empty()) return text;
    text += "void main() {\n";
    // Preprocessor lines stay at the margin.
    for (const char* line : source.body) text.append(line[0] == '#' ? "" : "    ").append(line).append("\n");
    return text + "}\n";
}

using S = Stage;

std::vector<StageSource> sources() {
    return {
        // ---- 2D ----
        {S::PositionTextureColorVert,
         {kPosition, kTexCoord, kColor, kFragmentColorVarying, kTexCoordVarying},
         {kMVPPosition, kVertexColor, kVertexTexCoord}},
        // The renderer has already transformed these vertices.
        {S::PositionTextureColorNoMVPVert,
         {kPosition, kTexCoord, kColor, kFragmentColorVarying, kTexCoordVarying},
         {"gl_Position = ZQ_PMatrix * a_position;", kVertexColor, kVertexTexCoord}},
        {S::PositionTextureColorFrag, {kFragmentColorVarying, kTexCoordVarying}, {kTexturedColor}},
        {S::PositionTextureColorAlphaTestFrag,
         {kFragmentColorVarying, kTexCoordVarying, "uniform float ZQ_alpha_value;\n"},
         {"vec4 texColor = texture2D(ZQ_Texture0, v_texCoord);", "if (texColor.a <= ZQ_alpha_value) discard;",
          "gl_FragColor = texColor * v_fragmentColor;"}},
        {S::PositionColorVert, {kPosition, kColor, kFragmentColorVarying}, {kMVPPosition, kVertexColor}},
        {S::PositionColorTexAsPointsizeVert,
         {kPosition, kColor, kTexCoord, kFragmentColorVarying},
         {kMVPPosition, "gl_PointSize = a_texCoord.x;", kVertexColor}},
        {S::PositionColorNoMVPVert,
         {kPosition, kColor, kFragmentColorVarying},
         {"gl_Position = ZQ_PMatrix * a_position;", kVertexColor}},
        {S::PositionColorFrag, {kFragmentColorVarying}, {"gl_FragColor = v_fragmentColor;"}},
        {S::PositionTextureVert, {kPosition, kTexCoord, kTexCoordVarying}, {kMVPPosition, kVertexTexCoord}},
        {S::PositionTextureFrag, {kTexCoordVarying}, {"gl_FragColor = texture2D(ZQ_Texture0, v_texCoord);"}},
        // Also the textured 3D programs' fragment stage.
        {S::PositionTextureUColorFrag,
         {kUColor, kTexCoordVarying},
         {"gl_FragColor = texture2D(ZQ_Texture0, v_texCoord) * u_color;"}},
        // Alpha-only textures (A8): the colour comes from the vertex, the coverage from the texture.
        {S::PositionTextureA8ColorFrag,
         {kFragmentColorVarying, kTexCoordVarying},
         {"gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(ZQ_Texture0, v_texCoord).a);"}},
        {S::PositionUColorVert,
         {kPosition, kUColor, "uniform float u_pointSize;\n", kFragmentColorVarying},
         {kMVPPosition, "gl_PointSize = u_pointSize;", "v_fragmentColor = u_color;"}},
        // Antialiased dots and lines: the texture coordinate runs over the unit disc.
        {S::PositionLengthTextureColorVert,
         {kPosition, "attribute vec2 a_texcoord;\n", kColor, kColorVarying, "varying mediump vec2 v_texcoord;\n"},
         {"v_color = vec4(a_color.rgb * a_color.a, a_color.a);", "v_texcoord = a_texcoord;", kMVPPosition}},
        {S::PositionLengthTextureColorFrag,
         {kColorVarying, "varying mediump vec2 v_texcoord;\n"},
         {"gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));"}},
        {S::LabelDistanceFieldNormalFrag,
         {kFragmentColorVarying, kTexCoordVarying, kTextColor},
         {"float dist = texture2D(ZQ_Texture0, v_texCoord).a;",
          "float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;",
          "gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);"}},
        {S::LabelDistanceFieldGlowFrag,
         {kFragmentColorVarying, kTexCoordVarying, kEffectColor, kTextColor},
         {"float dist = texture2D(ZQ_Texture0, v_texCoord).a;", "float alpha = smoothstep(0.46, 0.54, dist);",
          "float glow = smoothstep(0.5, 1.0, sqrt(dist));", "vec4 color = mix(u_effectColor, u_textColor, alpha);",
          "gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);"}},
        {S::GrayScaleFrag,
         {kFragmentColorVarying, kTexCoordVarying},
         {"vec4 c = v_fragmentColor * texture2D(ZQ_Texture0, v_texCoord);",
          "float luminance = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));",
          "gl_FragColor = vec4(luminance, luminance, luminance, c.a);"}},
        {S::LabelNormalFrag,
         {kFragmentColorVarying, kTexCoordVarying, kTextColor},
         {"gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(ZQ_Texture0, "
          "v_texCoord).a);"}},
        // The glyph texture holds the font coverage in alpha and the outline coverage in red.
        {S::LabelOutlineFrag,
         {kFragmentColorVarying, kTexCoordVarying, kEffectColor, kTextColor},
         {"vec4 texel = texture2D(ZQ_Texture0, v_texCoord);", "float fontAlpha = texel.a;",
          "float outlineAlpha = texel.r;", "if (fontAlpha <= 0.0 && outlineAlpha <= 0.0) discard;",
          "vec4 color = mix(u_effectColor, u_textColor, fontAlpha);",
          "gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);"}},
        // Full-screen quad drawn at a given depth, to clear a camera's area.
        {S::CameraClearVert,
         {"uniform float depth;\n", kPosition, kTexCoord, "attribute vec3 a_color;\n", kTexCoordVarying,
          "varying mediump vec3 v_color;\n"},
         {"gl_Position = vec4(a_position.xy, depth, 1.0);", kVertexTexCoord, "v_color = a_color;"}},
        {S::CameraClearFrag,
         {kTexCoordVarying, "varying mediump vec3 v_color;\n"},
         {"gl_FragColor = vec4(v_color, 1.0);"}},

        // ---- 3D ----
        {S::Position3DVert, {kPosition, kTexCoord, kTexCoordVarying}, {kMVPPosition, kFlippedTexCoord}},
        {S::SkinPosition3DVert,
         {kPosition, kTexCoord, kTexCoordVarying, kBlank, kSkinning, kBlank},
         {"vec4 row0, row1, row2;", "blendedRows(row0, row1, row2);",
          "gl_Position = ZQ_MVPMatrix * skinPosition(row0, row1, row2);", kFlippedTexCoord}},
        {S::Color3DFrag, {kUColor}, {"gl_FragColor = u_color;"}},
        {S::PositionNormalTexture3DVert,
         {kPosition, kTexCoord, kNormal, kLitVertexLights, kBlank},
         {"vec4 ePosition = ZQ_MVMatrix * a_position;", "#ifdef USE_NORMAL_MAPPING",
          "writeLightVaryings(ePosition, ZQ_NormalMatrix * a_normal, ZQ_NormalMatrix * a_tangent,",
          "                   ZQ_NormalMatrix * a_binormal);", "#else",
          "writeLightVaryings(ePosition, ZQ_NormalMatrix * a_normal, vec3(0.0), vec3(0.0));", "#endif",
          kFlippedTexCoord, "gl_Position = ZQ_PMatrix * ePosition;"}},
        {S::SkinPositionNormalTexture3DVert,
         {kPosition, kTexCoord, kNormal, kLitVertexLights, kBlank, kSkinning, kBlank},
         {"vec4 row0, row1, row2;", "blendedRows(row0, row1, row2);",
          "vec4 ePosition = ZQ_MVMatrix * skinPosition(row0, row1, row2);",
          "vec3 eNormal = ZQ_NormalMatrix * skinDirection(a_normal, row0, row1, row2);", "#ifdef USE_NORMAL_MAPPING",
          "writeLightVaryings(ePosition, eNormal, ZQ_NormalMatrix * skinDirection(a_tangent, row0, row1, row2),",
          "                   ZQ_NormalMatrix * skinDirection(a_binormal, row0, row1, row2));", "#else",
          "writeLightVaryings(ePosition, eNormal, vec3(0.0), vec3(0.0));", "#endif", kFlippedTexCoord,
          "gl_Position = ZQ_PMatrix * ePosition;"}},
        {S::ColorNormal3DFrag, {kLitFragment}, {}},
        {S::ColorNormalTexture3DFrag, {kLitFragment}, {}, "#define LIT_TEXTURED 1\n"},
        {S::Particle3DVert,
         {kPosition, kColor, kTexCoord, kColorVarying, kTexCoordVarying},
         {"v_color = a_color;", kFlippedTexCoord, "gl_Position = ZQ_PMatrix * a_position;"}},
        {S::ParticleTexture3DFrag,
         {kColorVarying, kTexCoordVarying, kUColor},
         {"gl_FragColor = texture2D(ZQ_Texture0, v_texCoord) * v_color * u_color;"}},
        {S::ParticleColor3DFrag, {kColorVarying, kUColor}, {"gl_FragColor = v_color * u_color;"}},
        // The box is drawn on the far plane; the camera rotation gives the direction to sample.
        {S::SkyboxVert,
         {"attribute vec3 a_position;\n", "uniform mat4 u_cameraRot;\n", "varying vec3 v_reflect;\n"},
         {"vec4 direction = u_cameraRot * vec4(a_position, 1.0);", "v_reflect = direction.xyz;",
          "gl_Position = vec4(a_position.xy, 1.0, 1.0);"}},
        {S::SkyboxFrag,
         {"uniform samplerCube u_Env;\n", kUColor, "varying vec3 v_reflect;\n"},
         {"gl_FragColor = textureCube(u_Env, v_reflect) * u_color;"}},
        {S::TerrainVert,
         {kPosition, kTexCoord, kNormal, kTexCoordVarying, "varying mediump vec3 v_normal;\n"},
         {kMVPPosition, kVertexTexCoord, "v_normal = a_normal;"}},
        // Up to four detail layers weighted by the alpha map, lit by one direction and an optional light map.
        {S::TerrainFrag,
         {"uniform vec3 u_lightDir;\n", kTexCoordVarying, "varying mediump vec3 v_normal;\n",
          "uniform int u_has_alpha;\n", "uniform int u_has_light_map;\n", "uniform sampler2D u_alphaMap;\n",
          "uniform sampler2D u_texture0;\n", "uniform sampler2D u_texture1;\n", "uniform sampler2D u_texture2;\n",
          "uniform sampler2D u_texture3;\n", "uniform sampler2D u_lightMap;\n", "uniform float u_detailSize[4];\n"},
         {"vec4 lightColor = vec4(1.0);", "if (u_has_light_map > 0) lightColor = texture2D(u_lightMap, v_texCoord);",
          "float lightFactor = dot(-u_lightDir, v_normal);", "if (u_has_alpha <= 0) {",
          "    gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;", "} else {",
          "    vec4 weights = texture2D(u_alphaMap, v_texCoord);",
          "    vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * weights.r +",
          "                 texture2D(u_texture1, v_texCoord * u_detailSize[1]) * weights.g +",
          "                 texture2D(u_texture2, v_texCoord * u_detailSize[2]) * weights.b +",
          "                 texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - weights.a);",
          "    gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);", "}"}},
    };
}

} // namespace

const char* text(Stage stage) {
    // Composed once, on first use, and kept for the process.
    static const std::array<std::string, static_cast<size_t>(Stage::Count)> texts = [] {
        std::array<std::string, static_cast<size_t>(Stage::Count)> composed;
        for (const StageSource& source : sources()) composed[static_cast<size_t>(source.stage)] = compose(source);
        return composed;
    }();
    const auto index = static_cast<size_t>(stage);
    return index < texts.size() ? texts[index].c_str() : "";
}

} // namespace BuiltinShaders
} // namespace talvik2d
