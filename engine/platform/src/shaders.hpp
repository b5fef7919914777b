#pragma once
// The renderer's GLSL sources, written once for GLSL 3.30 core and GLSL ES 3.00: each stage is
// a few pieces put after the dialect's version line. No OpenGL here, so a tool can write them out
// for an offline validator.

#include <array>

namespace engine::platform {

enum class GlslDialect { Desktop330, Es300 };

// "#version 330 core", or "#version 300 es" with the default precisions ES needs.
const char* glslVersionLine(GlslDialect dialect);

struct ShaderSource {
    static constexpr int kMaxPieces = 3;
    const char* name;
    // Pieces of each stage in order; unused ones are nullptr.
    std::array<const char*, kMaxPieces> vertex;
    std::array<const char*, kMaxPieces> fragment;
};

// Surfaces lit by the sun (with its shadow map), the sky's ambient and point lights, fogged: of
// single meshes, and of instanced copies (each with its pose).
extern const ShaderSource kLitShader;
extern const ShaderSource kLitCopiesShader;
// Depth only, for the sun's shadow map.
extern const ShaderSource kShadowShader;
extern const ShaderSource kShadowCopiesShader;
// The sky dome: a gradient from the horizon's haze to the zenith, with the sun's glow.
extern const ShaderSource kSkyShader;
// Coloured, textured vertices: 3D text and debug lines.
extern const ShaderSource kColorShader;

// Every program above, for tools and tests.
extern const std::array<const ShaderSource*, 6> kAllShaders;

}  // namespace engine::platform
