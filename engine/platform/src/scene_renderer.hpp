#pragma once
// Draws the 3D scene: every live camera by depth into its viewport, with the mesh renderers it
// sees (opaque first, then transparent ones far to near), the 3D text meshes and, when asked,
// the physics world's debug lines and its solid colliders (boxes and wheels, for scenes that have
// physics but no meshes yet). Lighting: one directional sun and the point lights nearest the camera.

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "glyph_atlas.hpp"
#include "gpu_cache.hpp"
#include "shader.hpp"

namespace engine::platform {

class SceneRenderer {
public:
    static constexpr int kMaxPointLights = 8;

    SceneRenderer(GpuCache& cache, const GlyphAtlas& atlas) : cache_(cache), atlas_(atlas) {}
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    [[nodiscard]] bool init(std::string& error);
    struct Options {
        bool debugLines = false;
        bool colliders = false;
    };
    // Draws into the current framebuffer of `width` x `height` pixels, adding to `stats`.
    void draw(Engine& engine, int width, int height, Options options, FrameStats& stats);

private:
    struct Uniforms {
        GLint model, viewProj, normalMatrix, color, emissionColor, unlit, mainTex, emissionMap;
        GLint sunDirection, sunColor, ambient, pointCount, pointPosRange, pointColor;
    };
    struct ColorVertex {
        float x, y, z, u, v, r, g, b, a;
    };

    void collect(Transform& t, bool colliders);
    void drawCamera(const Camera& camera, Engine& engine, int width, int height, Options options, FrameStats& stats);
    void setLights(Vector3 eye);
    void drawMesh(const MeshRenderer& renderer, FrameStats& stats);
    void drawInstances(const MeshInstances& instances, FrameStats& stats);
    void drawGeometry(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Material& material,
                      FrameStats& stats);
    void drawColliders(const Matrix4x4& viewProj, FrameStats& stats);
    void drawTextMesh(const TextMesh& text, FrameStats& stats);
    void drawColorVertices(GLenum mode, FrameStats& stats);

    GpuCache& cache_;
    const GlyphAtlas& atlas_;
    ShaderProgram lit_, color_;
    Uniforms u_{};
    GLint colorViewProj_ = -1, colorTexture_ = -1;
    GLuint white_ = 0;
    GLuint streamVao_ = 0, streamVbo_ = 0;

    // Reused every frame.
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<MeshInstances*> instanced_;
    std::vector<TextMesh*> texts_;
    std::vector<BoxCollider*> boxes_;
    std::vector<WheelCollider*> wheels_;
    std::shared_ptr<Mesh> unitCube_, unitWheel_;
    Material colliderMaterial_;
    std::vector<std::pair<float, const MeshRenderer*>> transparent_;
    std::vector<std::pair<float, Light*>> nearLights_;
    std::vector<ColorVertex> vertices_;
};

}  // namespace engine::platform
