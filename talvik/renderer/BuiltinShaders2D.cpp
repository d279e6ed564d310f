#include "renderer/BuiltinShaders.h"

#include <string>

namespace talvik2d {
namespace BuiltinShaders {

namespace {
// The textured, coloured vertex stage, with the matrix that places the vertices.
std::string textureColorVertex(const char* matrix) {
    return std::string(R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = )") +
           matrix + R"( * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";
}

// The coloured vertex stage, likewise.
std::string colorVertex(const char* matrix) {
    return std::string(R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = )") +
           matrix + R"( * a_position;
    v_fragmentColor = a_color;
}
)";
}
} // namespace

const char* positionTextureColorVert() {
    static const std::string text = textureColorVertex("ZQ_MVPMatrix");
    return text.c_str();
}

// The renderer has already transformed these vertices.
const char* positionTextureColorNoMVPVert() {
    static const std::string text = textureColorVertex("ZQ_PMatrix");
    return text.c_str();
}

const char* positionTextureColorFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(ZQ_Texture0, v_texCoord);
}
)";
}

const char* positionTextureColorAlphaTestFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float ZQ_alpha_value;
void main() {
    vec4 texColor = texture2D(ZQ_Texture0, v_texCoord);
    if (texColor.a <= ZQ_alpha_value) discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";
}

const char* positionColorVert() {
    static const std::string text = colorVertex("ZQ_MVPMatrix");
    return text.c_str();
}

const char* positionColorTexAsPointsizeVert() {
    return R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";
}

const char* positionColorNoMVPVert() {
    static const std::string text = colorVertex("ZQ_PMatrix");
    return text.c_str();
}

const char* positionColorFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";
}

const char* positionTextureVert() {
    return R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";
}

const char* positionTextureFrag() {
    return R"(
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(ZQ_Texture0, v_texCoord);
}
)";
}

const char* positionTextureUColorFrag() {
    return R"(
uniform vec4 u_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(ZQ_Texture0, v_texCoord) * u_color;
}
)";
}

// Alpha-only textures (A8): the colour comes from the vertex, the coverage from the texture.
const char* positionTextureA8ColorFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(ZQ_Texture0, v_texCoord).a);
}
)";
}

const char* positionUColorVert() {
    return R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";
}

// Antialiased dots and lines: the texture coordinate runs over the unit disc.
const char* positionLengthTextureColorVert() {
    return R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
void main() {
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = ZQ_MVPMatrix * a_position;
}
)";
}

const char* positionLengthTextureColorFrag() {
    return R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
void main() {
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";
}

const char* labelDistanceFieldNormalFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;
void main() {
    float dist = texture2D(ZQ_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";
}

const char* labelDistanceFieldGlowFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main() {
    float dist = texture2D(ZQ_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = mix(u_effectColor, u_textColor, alpha);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";
}

const char* grayScaleFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    vec4 c = v_fragmentColor * texture2D(ZQ_Texture0, v_texCoord);
    float luminance = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(luminance, luminance, luminance, c.a);
}
)";
}

const char* labelNormalFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;
void main() {
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(ZQ_Texture0, v_texCoord).a);
}
)";
}

// The glyph texture holds the font coverage in alpha and the outline coverage in red.
const char* labelOutlineFrag() {
    return R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main() {
    vec4 texel = texture2D(ZQ_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (fontAlpha <= 0.0 && outlineAlpha <= 0.0) discard;
    vec4 color = mix(u_effectColor, u_textColor, fontAlpha);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
}
)";
}

// Full-screen quad drawn at a given depth, to clear a camera's area.
const char* cameraClearVert() {
    return R"(
uniform float depth;
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_color;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_color;
void main() {
    gl_Position = vec4(a_position.xy, depth, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";
}

const char* cameraClearFrag() {
    return R"(
varying mediump vec2 v_texCoord;
varying mediump vec3 v_color;
void main() {
    gl_FragColor = vec4(v_color, 1.0);
}
)";
}

} // namespace BuiltinShaders
} // namespace talvik2d
