#pragma once
// Draws the 3D scene: every live camera by depth into its viewport. The frame's passes, each in a
// file of its own on the frame's shared state (render_pass.hpp):
//   culling     what the scene holds this frame, and per view what lies in its view volume;
//   shadow      the sun's shadow map, fitted to the near view of the main camera (the
//               perspective camera covering most of the screen);
//   lit         the opaque meshes, and after the sky the transparent ones far to near and the
//               3D text meshes, lit by the sun, a hemisphere ambient from the sky above and the
//               ground below, and the point lights nearest the camera;
//   instanced   one draw call for all the copies of each instanced mesh;
//   sky         for cameras that clear to the sky: the scene's backdrops round the camera and
//               the sky dome, with distance fog in the sky's colours on everything;
//   debug       when asked, the physics world's debug lines and its solid colliders (boxes and
//               wheels, for scenes that have physics but no meshes yet).
// The frame is drawn into a multisampled target where the context offers one, or below the
// window's size into a target of its own, then resolved or upscaled into the window. What each
// costs is set by apply().

#include <string>
#include <utility>

#include "culling_pass.hpp"
#include "debug_pass.hpp"
#include "instanced_pass.hpp"
#include "lit_pass.hpp"
#include "render_pass.hpp"
#include "shadow_pass.hpp"
#include "sky_pass.hpp"

namespace engine::platform {

class SceneRenderer {
public:
    SceneRenderer(GpuCache& cache, const GlyphAtlas& atlas) : frame_(cache, atlas) {}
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
    void findSun();
    void drawCamera(const Camera& camera, Engine& engine, int width, int height, Options options, FrameStats& stats);
    // The frame's own target at `width` x `height`; false when the scene is drawn into the window.
    bool prepareTarget(int width, int height);
    void releaseTarget();

    // Declared before the passes, which hold it: made first, taken down last.
    FrameState frame_;
    CullingPass culling_{frame_};
    ShadowPass shadow_{frame_, culling_};
    SkyPass sky_{frame_};
    LitPass lit_{frame_};
    InstancedPass instanced_{frame_, culling_};
    DebugPass debug_{frame_};

    int maxSamples_ = 0;
    // The frame's own target (multisampled, or below the window's size), remade when its size
    // changes.
    int samples_ = 0;
    bool windowAlpha_ = false;
    GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
    bool resolveChecked_ = false;
    int targetWidth_ = 0, targetHeight_ = 0;
};

}  // namespace engine::platform
