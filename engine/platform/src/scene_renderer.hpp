#pragma once
// Draws the 3D scene: every live camera by depth into its viewport, with the mesh renderers it
// sees (opaque first, then transparent ones far to near), the instanced meshes (one draw call for
// all the copies of each), the 3D text meshes and, when asked, the physics world's debug lines and
// its solid colliders (boxes and wheels, for scenes that have physics but no meshes yet).
//
// Lighting: one directional sun with a shadow map fitted to the near view of the main camera (the
// perspective camera covering most of the screen), a hemisphere ambient from the sky above and the
// ground below, and the point lights nearest the camera. Cameras that clear to the sky get the sky
// dome, the scene's backdrops round them and distance fog in the sky's colours. The frame is drawn into a
// multisampled target where the context offers one, or below the window's size into a target of
// its own, then resolved or upscaled into the window. What each costs is set by apply().

#include <array>
#include <string>
#include <typeinfo>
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

namespace engine::platform {

class SceneRenderer {
public:
    static constexpr int kMaxPointLights = 8;

    SceneRenderer(GpuCache& cache, const GlyphAtlas& atlas) : cache_(cache), atlas_(atlas) {}
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    struct Setup {
        GlslDialect dialect = GlslDialect::Desktop330;
        // The window's framebuffer has an alpha channel (the multisampled target matches it).
        bool windowAlpha = false;
    };
    // Made with High's settings.
    [[nodiscard]] bool init(const Setup& setup, std::string& error);
    // What the following frames spend: samples (fewer where the context offers fewer), the shadow
    // map's size and taps, the fog's glow, point lights, far copies and the scene's scale.
    // Remakes the frame target in the next frame, and the shadow map at once when its size changes.
    void apply(const GraphicsSettings& settings);
    struct Options {
        bool debugLines = false;
        bool colliders = false;
        bool shadows = true;
    };
    // Draws into the window's framebuffer of `width` x `height` pixels, adding to `stats`.
    void draw(Engine& engine, int width, int height, Options options, FrameStats& stats);
    // Samples per pixel of the frame's target (1 without multisampling).
    int samples() const { return samples_ > 1 ? samples_ : 1; }
    // The 3D scene's size for a window of `width` x `height` pixels.
    std::pair<int, int> sceneSize(int width, int height) const;

private:
    struct Uniforms {
        GLint model, modelNormal, viewProj, color, emissionColor, unlit, mainTex, emissionMap, shadowMap;
        GLint shadowMatrix, shadowNormalOffset, shadowStrength, shadowTexel, shadowTaps;
        GLint ambientSky, ambientGround, eye, fogDensity, fogGlow, pointCount, pointPosRange, pointColor;
    };
    struct SkyUniforms {
        GLint zenith, horizon, ground, sunDirection, sunColor;
    };
    // The lit program of single meshes, or of instanced copies, with its uniforms' locations.
    struct LitProgram {
        ShaderProgram program;
        Uniforms u{};
        SkyUniforms sky{};
    };
    struct ShadowProgram {
        ShaderProgram program;
        GLint modelViewProj = -1;
    };
    struct ColorVertex {
        float x, y, z, u, v, r, g, b, a;
    };
    struct Sun {
        Vector3 direction;  // the way the light travels, unit length
        Color color;        // times its intensity
    };

    class SunFootprint {
    public:
        // The view volume of `cameraViewProj` seen along the light, whose plane across is spanned
        // by `right` and `up`; boxes within `margin` metres of it count as touching it.
        void fit(const Matrix4x4& cameraViewProj, Vector3 right, Vector3 up, float margin);
        bool overlaps(const Bounds& box) const;
        bool overlaps(Vector3 centre, float radius) const;

    private:
        Vector2 across(Vector3 p) const { return {Vector3::dot(right_, p), Vector3::dot(up_, p)}; }
        bool overlaps(Vector2 lo, Vector2 hi) const;
        Vector3 right_{}, up_{};
        float margin_ = 0;
        std::array<Vector2, 8> hull_{};
        size_t count_ = 0;
        Vector2 hullLo_{}, hullHi_{};
    };

    void collect(Transform& t, bool colliders);
    static SkyUniforms skyUniformsOf(const ShaderProgram& program);
    [[nodiscard]] bool buildLit(LitProgram& lit, const ShaderSource& source, GlslDialect dialect, std::string& error);
    void findSun();
    void setSky(const ShaderProgram& program, const SkyUniforms& u) const;
    // Makes `lit` the program in use, which setModel() and setMaterial() address.
    void useLit(const LitProgram& lit);
    // Both lit programs' uniforms of the frame (the sun, the sky's light, the shadow map's fit) and
    // of the camera.
    void setFrameUniforms();
    void setCameraUniforms(const Matrix4x4& viewProj, Vector3 eye, bool fog);
    const Camera* mainCamera(int width, int height) const;
    void drawShadowMap(const Camera& camera, float aspect, FrameStats& stats);
    void drawCamera(const Camera& camera, Engine& engine, int width, int height, Options options, FrameStats& stats);
    void setPointLights(Vector3 eye);
    void drawMesh(const MeshRenderer& renderer, const std::shared_ptr<Mesh>& mesh, const Matrix4x4& viewProj,
                  FrameStats& stats);
    // The copies inside the view volume put in the stream buffer; how many (0: none to draw).
    // The copies to send: in the view volume, the small ones within `smallReach` of `eye`, the
    // others within `reach` and twice their size. With a far stand-in and `farDistance` > 0, those
    // farther than it from `eye` go to the far stream buffer instead (their count in `farCount`).
    GLsizei showCopies(const MeshInstances& copies, GpuCache::InstanceBuffers& buffers, const Matrix4x4& world,
                       const Matrix4x4& viewProj, Vector3 eye, float smallReach, float reach, float farDistance,
                       const SunFootprint* footprint = nullptr);
    void drawInstances(const MeshInstances& instances, const Matrix4x4& viewProj, Vector3 eye, FrameStats& stats);
    // The lit program's model matrix and the cofactors that turn its normals.
    void setModel(const Matrix4x4& model) const;
    void drawGeometry(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Material& material,
                      const Matrix4x4& viewProj, FrameStats& stats);
    // The mesh's stretches in the view volume (and, for the shadow map, whose shadows may fall in
    // the camera's view), neighbours in one draw call each; the program, its model matrix and
    // material are set.
    static void drawSeen(const GpuCache::MeshBuffers& buffers, const Matrix4x4& model, const Matrix4x4& viewProj,
                         FrameStats& stats, const SunFootprint* footprint = nullptr);
    void setMaterial(const Material& material);
    void drawBackdrops(const Camera& camera, const Matrix4x4& viewProj, FrameStats& stats);
    void drawSky(const Matrix4x4& viewProj, Vector3 eye, FrameStats& stats);
    void drawColliders(const Matrix4x4& viewProj, FrameStats& stats);
    void drawTextMesh(const TextMesh& text, FrameStats& stats);
    void drawColorVertices(GLenum mode, FrameStats& stats);
    // The shadow map's texture at the settings' size.
    void makeShadowMap();
    // The frame's own target at `width` x `height`; false when the scene is drawn into the window.
    bool prepareTarget(int width, int height);
    void releaseTarget();

    GpuCache& cache_;
    const GlyphAtlas& atlas_;
    LitProgram litMeshes_, litCopies_;
    const LitProgram* lit_ = &litMeshes_;
    ShadowProgram shadowMeshes_, shadowCopies_;
    ShaderProgram sky_, color_;
    SkyUniforms skySky_{};
    GLint skyInverseViewProj_ = -1, skyEye_ = -1;
    GLint colorViewProj_ = -1, colorTexture_ = -1;
    GLuint white_ = 0;
    GLuint streamVao_ = 0, streamVbo_ = 0;

    GraphicsSettings settings_;
    int maxSamples_ = 0;

    // The sun's shadow map (a depth texture read with comparison) and the frame's fit of it.
    GLuint shadowTexture_ = 0, shadowFbo_ = 0;
    int shadowMapSize_ = 0;
    bool shadowsDrawn_ = false;
    Matrix4x4 shadowLookup_ = Matrix4x4::identity();
    SunFootprint footprint_;
    float shadowTexelWorld_ = 0;

    // The frame's own target (multisampled, or below the window's size), remade when its size
    // changes.
    int samples_ = 0;
    bool windowAlpha_ = false;
    GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
    bool resolveChecked_ = false;
    int targetWidth_ = 0, targetHeight_ = 0;

    Sun sun_{};

    // Reused every frame.
    // What collect() takes a component for, by its dynamic type: found once per type by casts,
    // which cost more than the rest of the walk when made for every component in every frame.
    enum class Kind : unsigned char { Other, Mesh, Copies, Text, Camera, Light, Backdrop };
    struct KindOf {
        const std::type_info* type;
        Kind kind;
        bool box, wheel;
    };
    const KindOf& kindOf(const Component& component);
    std::vector<KindOf> kinds_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<std::pair<const MeshRenderer*, const Backdrop*>> backdrops_;
    std::vector<MeshInstances*> instanced_;
    std::vector<TextMesh*> texts_;
    std::vector<BoxCollider*> boxes_;
    std::vector<WheelCollider*> wheels_;
    std::shared_ptr<Mesh> unitCube_, unitWheel_;
    Material colliderMaterial_;
    std::vector<std::pair<float, const MeshRenderer*>> transparent_;
    std::vector<std::pair<float, Light*>> nearLights_;
    std::vector<ColorVertex> vertices_;
    std::vector<int> shownCopies_, farCopies_;
};

}  // namespace engine::platform
