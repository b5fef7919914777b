#include "shaders.hpp"

namespace engine::platform {

const char* glslVersionLine(GlslDialect dialect) {
    // ES gives fragment shaders no default float precision, and sampler2DShadow none in either
    // stage, so declarations relying on them would not compile without these statements. The
    // trailing newline keeps the next piece off the last line.
    if (dialect == GlslDialect::Es300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

namespace {

// Per-vertex attributes of a single mesh, placed as a whole by matrices made once per draw.
constexpr const char* kMeshAttributes = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
vec4 posedPosition() {
    return vec4(aPosition, 1.0);
}
vec3 posedNormal() {
    return aNormal;
}
)";

// The same for copies of a mesh: attributes 3 to 6 are the columns of each copy's pose. The vertex
// is posed first, then the whole object placed (matrix-vector products, not a matrix product per
// vertex).
constexpr const char* kCopyAttributes = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aPose0;
layout(location = 4) in vec4 aPose1;
layout(location = 5) in vec4 aPose2;
layout(location = 6) in vec4 aPose3;
vec4 posedPosition() {
    return aPose0 * aPosition.x + aPose1 * aPosition.y + aPose2 * aPosition.z + aPose3;
}
// The cofactors of the pose, which move normals (its inverse transpose, unscaled).
vec3 posedNormal() {
    vec3 p0 = aPose0.xyz, p1 = aPose1.xyz, p2 = aPose2.xyz;
    return mat3(cross(p1, p2), cross(p2, p0), cross(p0, p1)) * aNormal;
}
)";

// What the surface's fragments are given: few outputs, since a software rasterizer sets up and
// stores every output of every triangle on the drawing thread.
constexpr const char* kLitVertex = R"(
uniform mat4 uModel;
// The cofactors of uModel's 3 x 3 part, which move normals.
uniform mat3 uModelNormal;
uniform mat4 uViewProj;
out vec4 vWorldU;
out vec4 vNormalV;
void main() {
    vec4 world = uModel * posedPosition();
    // The cofactors of a product are the product of the cofactors.
    vWorldU = vec4(world.xyz, aUV.x);
    vNormalV = vec4(uModelNormal * posedNormal(), aUV.y);
    gl_Position = uViewProj * world;
}
)";

// The sky's colour seen along a unit direction; also the fog's colour, so far surfaces fade
// into the horizon behind them. Only the side of the horizon looked at is worked out, and the
// sun's glow (two powers) only with `glow` and where the sun is ahead: a software rasterizer
// skips what no fragment of a block needs.
constexpr const char* kSkyFunctions = R"(
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
vec3 skyColor(vec3 dir, float disc, bool glow) {
    float h = dir.y;
    vec3 sky;
    if (h >= 0.0) sky = mix(uSkyHorizon, uSkyZenith, sqrt(clamp(h, 0.0, 1.0)));
    else sky = mix(uSkyHorizon, uSkyGround, clamp(-h * 6.0, 0.0, 1.0));
    float toSun = max(dot(dir, -uSunDirection), 0.0);
    if (glow && toSun > 0.0) {
        sky += uSunColor * (0.18 * pow(toSun, 6.0) + 0.35 * pow(toSun, 48.0));
        sky += disc * uSunColor * smoothstep(0.9990, 0.9995, toSun) * 2.0;
    }
    return sky;
}
)";

constexpr const char* kLitFragment = R"(
in vec4 vWorldU;
in vec4 vNormalV;
uniform sampler2D uMainTex;
uniform sampler2D uEmissionMap;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec4 uEmissionColor;
uniform int uUnlit;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform int uShadowTaps;
uniform vec3 uEye;
uniform float uFogDensity;
uniform bool uFogGlow;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;

// 1 in full sun, 0 in full shadow: uShadowTaps (4 or 1) filtered taps of the shadow map (each a
// 2 x 2 compare), fading out towards the map's edge. Looked up a little off the surface (along its
// unit normal n), so a face does not shadow itself.
float sunShare(vec3 world, vec3 n) {
    if (uShadowStrength <= 0.0) return 1.0;
    vec3 p = (uShadowMatrix * vec4(world + n * uShadowNormalOffset, 1.0)).xyz;
    vec2 edge = abs(p.xy - 0.5) * 2.0;
    float outside = smoothstep(0.85, 1.0, max(edge.x, edge.y));
    if (outside >= 1.0 || p.z >= 1.0) return 1.0;
    float lit;
    if (uShadowTaps == 1) {
        lit = texture(uShadowMap, p);
    } else {
        vec2 t = uShadowTexel * 0.75;
        lit = texture(uShadowMap, vec3(p.xy + vec2(-t.x, -t.y), p.z));
        lit += texture(uShadowMap, vec3(p.xy + vec2(t.x, -t.y), p.z));
        lit += texture(uShadowMap, vec3(p.xy + vec2(-t.x, t.y), p.z));
        lit += texture(uShadowMap, vec3(p.xy + vec2(t.x, t.y), p.z));
        lit *= 0.25;
    }
    return mix(1.0, mix(1.0, lit, uShadowStrength), 1.0 - outside);
}

void main() {
    vec3 world = vWorldU.xyz;
    vec2 uv = vec2(vWorldU.w, vNormalV.w);
    vec4 albedo = texture(uMainTex, uv) * uColor;
    vec3 light = vec3(1.0);
    if (uUnlit == 0) {
        float len = length(vNormalV.xyz);
        vec3 n = len > 0.0 ? vNormalV.xyz / len : vec3(0.0);
        // Hemisphere ambient: the sky's colour from above, the ground's bounce from below.
        light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        float sun = max(dot(n, -uSunDirection), 0.0);
        if (sun > 0.0) light += uSunColor * sun * sunShare(world, n);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPosRange[i].xyz - world;
            float dist = length(toLight);
            // Falls off like the inverse square near the light and reaches 0 at its range.
            float share = dist / uPointPosRange[i].w;
            float window = clamp(1.0 - share * share, 0.0, 1.0);
            float fade = window * window / (1.0 + 25.0 * share * share);
            light += uPointColor[i] * fade * max(dot(n, toLight / max(dist, 0.0001)), 0.0);
        }
    }
    vec3 emission = texture(uEmissionMap, uv).rgb * uEmissionColor.rgb;
    vec3 color = albedo.rgb * light + emission;
    if (uFogDensity > 0.0) {
        vec3 ray = world - uEye;
        float dist = length(ray);
        float fog = 1.0 - exp(-dist * uFogDensity);
        color = mix(color, skyColor(ray / max(dist, 0.0001), 0.0, uFogGlow), fog);
    }
    fragColor = vec4(color, albedo.a);
}
)";

// uModelViewProj: the sun's view-projection times the object's model matrix.
constexpr const char* kShadowVertex = R"(
uniform mat4 uModelViewProj;
void main() {
    gl_Position = uModelViewProj * posedPosition();
}
)";

// An empty main is enough for a depth-only pass: the rasterizer supplies the depth, and no colour
// output is declared.
constexpr const char* kShadowFragment = R"(
void main() {
}
)";

// One triangle over the whole viewport at the far plane: only pixels nothing else covers show it.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProj;
out vec3 vFar;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vec4 far = uInverseViewProj * vec4(corner, 1.0, 1.0);
    vFar = far.xyz / far.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 vFar;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
    fragColor = vec4(skyColor(normalize(vFar - uEye), 1.0, true), 1.0);
}
)";

// Positions go straight through uViewProj with no model matrix, so they must already be in world
// space. Locations 1 and 2 carry texture coordinates and colour here, not the normal and texture
// coordinates of the mesh pieces, so these vertices need their own attribute setup.
constexpr const char* kColorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Alpha is multiplied along with colour, and neither light nor fog is applied. A white texel
// passes the vertex colour through unchanged.
constexpr const char* kColorFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUV) * vColor;
}
)";

}  // namespace

// The normal reaches the fragment stage unscaled and is brought to unit length there. Texture
// coordinates travel in the w of the two outputs, u with the position and v with the normal.
const ShaderSource kLitShader{"lit", {kMeshAttributes, kLitVertex, nullptr}, {kSkyFunctions, kLitFragment, nullptr}};
// Each copy's pose is applied before uModel, which is shared by the whole draw. A pose that scales
// x by 2 has cofactors (1, 2, 2) on its diagonal, twice the inverse transpose (0.5, 1, 1), so
// normals keep the right direction and only their length differs.
const ShaderSource kLitCopiesShader{
    "lit copies", {kCopyAttributes, kLitVertex, nullptr}, {kSkyFunctions, kLitFragment, nullptr}};
// Shares the attribute piece with the lit program, so the same vertex locations serve both passes;
// posedNormal() is compiled in but not called.
const ShaderSource kShadowShader{
    "shadow", {kMeshAttributes, kShadowVertex, nullptr}, {kShadowFragment, nullptr, nullptr}};
// One uModelViewProj covers all copies in the draw; what sets them apart is the pose in attributes
// 3 to 6.
const ShaderSource kShadowCopiesShader{
    "shadow copies", {kCopyAttributes, kShadowVertex, nullptr}, {kShadowFragment, nullptr, nullptr}};
// The vertex stage reads no attributes: gl_VertexID 0, 1 and 2 give the corners (-1, -1), (3, -1)
// and (-1, 3), enough to cover the viewport. Its z equals its w, which is depth 1 in the default
// range, so a strict less-than test against depth cleared to 1 would reject it.
const ShaderSource kSkyShader{"sky", {kSkyVertex, nullptr, nullptr}, {kSkyFunctions, kSkyFragment, nullptr}};
const ShaderSource kColorShader{"color", {kColorVertex, nullptr, nullptr}, {kColorFragment, nullptr, nullptr}};

// The size is also fixed in the header's declaration, so a new program means raising it in both
// places. Raising it without adding an entry would leave a null pointer at the end.
const std::array<const ShaderSource*, 6> kAllShaders{&kLitShader,          &kLitCopiesShader, &kShadowShader,
                                                     &kShadowCopiesShader, &kSkyShader,       &kColorShader};

}  // namespace engine::platform
