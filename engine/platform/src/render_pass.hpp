#pragma once
// What the renderer's passes share: the frame's state (what the scene holds this frame, the sun,
// the shadow map's fit, the programs more than one pass draws with) and the view being drawn.
// SceneRenderer owns the state and runs the passes in the frame's order; each pass is a
// RenderPass on that state, in a file of its own.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/backdrop.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/graphics_quality.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "glyph_atlas.hpp"
#include "gpu_cache.hpp"
#include "shader.hpp"
#include "view_volume.hpp"

namespace engine::platform {

// One camera's view as its passes draw it.
struct View {
    const Camera& camera;
    Matrix4x4 viewProj;
    Vector3 eye;
    // Clears to the sky: the backdrops and the sky behind everything, and distance fog.
    bool sky = false;
    // Seen from above (orthographic): the ground, the road and the cars' bodies, no scenery.
    bool map = false;
};

struct Sun {
    Vector3 direction;  // the way the light travels, unit length
    Color color;        // times its intensity
};

// A colour's red, green and blue into a vec3 uniform.
void setRgb(GLint location, Color c);

struct SkyUniforms {
    GLint zenith, horizon, ground, sunDirection, sunColor;
    static SkyUniforms of(const ShaderProgram& program);
};
// The sky's colours and the sun on `program` (made the program in use).
void setSkyLight(const ShaderProgram& program, const SkyUniforms& u, const Sun& sun);

struct LitUniforms {
    GLint model, modelNormal, viewProj, color, emissionColor, unlit, mainTex, emissionMap, shadowMap;
    GLint shadowMatrix, shadowNormalOffset, shadowStrength, shadowTexel, shadowTaps;
    GLint ambientSky, ambientGround, eye, fogDensity, fogGlow, pointCount, pointPosRange, pointColor;
};
// The lit program of single meshes, or of instanced copies, with its uniforms' locations.
struct LitProgram {
    ShaderProgram program;
    LitUniforms u{};
    SkyUniforms sky{};
};

// The material, or a default one without it.
const Material& materialOrDefault(const std::shared_ptr<Material>& material);

struct ColorVertex {
    float x, y, z, u, v, r, g, b, a;
};

class FrameState {
public:
    FrameState(GpuCache& gpu, const GlyphAtlas& glyphs) : cache(gpu), atlas(glyphs) {}
    FrameState(const FrameState&) = delete;
    FrameState& operator=(const FrameState&) = delete;
    ~FrameState();
    // The shared programs, the white texture and the stream buffer.
    [[nodiscard]] bool init(GlslDialect dialect, std::string& error);

    // Makes `program` the lit program in use, which setModel() and setMaterial() address.
    void useLit(const LitProgram& program);
    // The lit program's model matrix and the cofactors that turn its normals.
    void setModel(const Matrix4x4& model) const;
    void setMaterial(const Material& material);
    void drawGeometry(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Material& material,
                      const Matrix4x4& viewProj, FrameStats& stats);
    // The mesh's stretches in the view volume (and, for the shadow map, whose shadows may fall in
    // the camera's view), neighbours in one draw call each; the program, its model matrix and
    // material are set.
    static void drawSeen(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Matrix4x4& viewProj,
                         FrameStats& stats, const SunFootprint* footprint = nullptr);
    // The colour program in use with the view's matrix and the glyph atlas, blended over what is
    // drawn, both faces, the depth buffer read only: for the 3D text and the debug lines.
    void useColor(const Matrix4x4& viewProj) const;
    // `vertices` through the stream buffer with the colour program.
    void drawColorVertices(GLenum mode, FrameStats& stats);

    GpuCache& cache;
    const GlyphAtlas& atlas;
    GraphicsSettings settings;
    Sun sun{};

    // What the scene holds this frame, in scene order (cameras by depth), from the culling pass.
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> meshes;
    std::vector<std::pair<const MeshRenderer*, const Backdrop*>> backdrops;
    std::vector<MeshInstances*> instanced;
    std::vector<TextMesh*> texts;
    std::vector<BoxCollider*> boxes;
    std::vector<WheelCollider*> wheels;
    // The view's opaque meshes (with the mesh to draw) and its transparent ones with their
    // distance, from the culling pass.
    std::vector<std::pair<const MeshRenderer*, const std::shared_ptr<Mesh>*>> opaque;
    std::vector<std::pair<float, const MeshRenderer*>> transparent;

    // The sun's shadow map (a depth texture read with comparison) and this frame's fit of it.
    GLuint shadowTexture = 0;
    int shadowMapSize = 0;
    bool shadowsDrawn = false;
    Matrix4x4 shadowLookup = Matrix4x4::identity();
    SunFootprint footprint;
    float shadowTexelWorld = 0;

    LitProgram litMeshes, litCopies;
    const LitProgram* lit = &litMeshes;
    GLuint white = 0;
    GLuint streamVao = 0;
    std::vector<ColorVertex> vertices;

private:
    ShaderProgram color_;
    GLint colorViewProj_ = -1, colorTexture_ = -1;
    GLuint streamVbo_ = 0;
};

// A part of the frame's drawing, on the frame's state; the renderer calls its drawing in order.
class RenderPass {
public:
    explicit RenderPass(FrameState& frame) : frame_(frame) {}
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;
    virtual ~RenderPass() = default;
    // Its own programs and buffers, with the context current; false with `error` set.
    [[nodiscard]] virtual bool init(GlslDialect dialect, std::string& error);

protected:
    FrameState& frame_;
};

}  // namespace engine::platform
