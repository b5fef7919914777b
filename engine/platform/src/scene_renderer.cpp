/*
 * Runs one frame of the 3D scene through passes that share a single FrameState, and owns the
 * optional offscreen target the frame is drawn into. draw() collects the scene, picks the sun,
 * fits the shadow map to the main camera, then draws the cameras in turn and copies the target
 * into the window. The order matters, because later steps read what earlier ones left in frame_.
 * init() must succeed before drawing. apply() may follow at any time between frames, and drops the
 * target so that the next frame makes one to suit.
 */
#include "scene_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace engine::platform {

namespace {

// Default sun when the scene has no directional light: from above, a little from the side.
constexpr Vector3 kDefaultSun{0.35f, -0.85f, 0.4f};

}  // namespace

// Deletes GL objects, so the context they were made in must still be current.
SceneRenderer::~SceneRenderer() { releaseTarget(); }

// The shared state comes up before the passes that use it. The shadow pass makes its map during
// its own init, so apply() comes last and resizes that map if High asks for another size.
bool SceneRenderer::init(const Setup& setup, std::string& error) {
    if (!frame_.init(setup.dialect, error)) return false;
    for (RenderPass* pass : std::initializer_list<RenderPass*>{&culling_, &shadow_, &sky_, &lit_, &instanced_, &debug_})
        if (!pass->init(setup.dialect, error)) return false;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    windowAlpha_ = setup.windowAlpha;
    apply(graphicsSettings(GraphicsPreset::High));
    return true;
}

void SceneRenderer::apply(const GraphicsSettings& settings) {
    // Copied before shadow_.resize(), which compares the new map size in these settings with the
    // size the map has now. The copy also undoes a fallback to scale 1 made by a failed target or
    // resolve, so both are tried again.
    frame_.settings = settings;
    frame_.settings.renderScale = std::clamp(settings.renderScale, 0.1f, 1.0f);
    // A multisampled target cannot be resolved into a window of another size.
    samples_ = frame_.settings.renderScale < 1 ? 0 : std::min(settings.samples, maxSamples_);
    releaseTarget();
    resolveChecked_ = false;
    shadow_.resize();
}

std::pair<int, int> SceneRenderer::sceneSize(int width, int height) const {
    // Rounds to the nearest pixel and never gives 0: at scale 0.75, 1280 x 720 becomes 960 x 540,
    // while 1 pixel at 0.1 rounds to 0 and is raised to 1.
    const auto scaled = [this](int size) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * frame_.settings.renderScale)));
    };
    return {scaled(width), scaled(height)};
}

bool SceneRenderer::prepareTarget(int width, int height) {
    if (samples_ < 2 && frame_.settings.renderScale >= 1) return false;
    // Only the size is compared here. A change of sample count gets through because apply()
    // releases the target.
    if (targetFbo_ && targetWidth_ == width && targetHeight_ == height) return true;
    releaseTarget();
    glGenFramebuffers(1, &targetFbo_);
    glGenRenderbuffers(1, &targetColor_);
    glGenRenderbuffers(1, &targetDepth_);
    const auto storage = [this, width, height](GLenum format) {
        if (samples_ > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
    storage(windowAlpha_ ? GL_RGBA8 : GL_RGB8);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    storage(GL_DEPTH_COMPONENT24);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Drawn straight into the window, at its size, until the settings change.
        releaseTarget();
        // These two values make the test at the top fail on later frames, so the target is not
        // built again each frame only to be refused.
        samples_ = 0;
        frame_.settings.renderScale = 1;
        return false;
    }
    targetWidth_ = width;
    targetHeight_ = height;
    return true;
}

void SceneRenderer::releaseTarget() {
    if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
    if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
    if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
    // Zeroed names make a second call harmless, and make prepareTarget() build afresh.
    targetFbo_ = targetColor_ = targetDepth_ = 0;
    targetWidth_ = targetHeight_ = 0;
}

// Takes the first directional light in the list and ignores later ones. Intensity is multiplied
// into the colour without a clamp: (1, 0.5, 0.25) at intensity 2 gives (2, 1, 0.5). The direction
// is the way the light travels, at unit length because the shadow pass uses it as an axis of its
// projection.
void SceneRenderer::findSun() {
    const Light* sun = nullptr;
    for (const Light* l : frame_.lights)
        if (l->type == LightType::Directional) {
            sun = l;
            break;
        }
    if (!sun) {
        frame_.sun = {kDefaultSun.normalized(), Color{0.9f, 0.864f, 0.792f, 1}};
        return;
    }
    const Color c = sun->color;
    frame_.sun = {sun->transform().forward().normalized(),
                  Color{c.r * sun->intensity, c.g * sun->intensity, c.b * sun->intensity, 1}};
}

void SceneRenderer::draw(Engine& engine, int width, int height, Options options, FrameStats& stats) {
    culling_.collect(engine, options.colliders);
    findSun();

    const int windowWidth = width, windowHeight = height;
    std::tie(width, height) = sceneSize(windowWidth, windowHeight);
    // The shadow pass only ever sets this flag, so without the reset a frame that skips shadows
    // would keep the last frame's answer.
    frame_.shadowsDrawn = false;
    if (options.shadows && shadow_.ready())
        if (const Camera* main = culling_.mainCamera(width, height))
            shadow_.draw(*main, main->aspect(width, height), stats);

    const bool ownTarget = prepareTarget(width, height);
    // Matters when a scaled target could not be made: the cameras then fill the window's 1280 x
    // 720 rather than a 960 x 540 corner of it.
    if (!ownTarget) std::tie(width, height) = std::pair{windowWidth, windowHeight};
    // Bound after the shadow pass, which leaves its own framebuffer and viewport set.
    glBindFramebuffer(GL_FRAMEBUFFER, ownTarget ? targetFbo_ : 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.08f, 0.1f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sky_.setLight();
    lit_.setFrameUniforms();

    for (const Camera* camera : frame_.cameras) drawCamera(*camera, engine, width, height, options, stats);
    // A blit is clipped by the scissor box, so the last camera's rectangle would otherwise cut the
    // copy into the window.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glBindVertexArray(0);
    if (ownTarget) {
        // The first resolve into the window is checked; asking for errors waits for the driver, so
        // later frames do not.
        const bool check = !resolveChecked_;
        if (check)
            while (glGetError() != GL_NO_ERROR) {  // errors of the frame so far are not the resolve's
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Sizes differ only when the scale is below 1, where apply() has set samples to 0; a
        // multisampled source can't be stretched by a blit.
        const bool scaled = width != windowWidth || height != windowHeight;
        glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                          scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        resolveChecked_ = true;
        if (check && glGetError() != GL_NO_ERROR) {
            // The window's format does not take the resolve: draw straight into it from the next frame.
            releaseTarget();
            samples_ = 0;
            frame_.settings.renderScale = 1;
        }
    }
}

void SceneRenderer::drawCamera(const Camera& camera, Engine& engine, int width, int height, Options options,
                               FrameStats& stats) {
    // Rounds edges rather than sizes, so neighbouring cameras meet exactly: in 1281 pixels, shares
    // 0 to 0.5 and 0.5 to 1 give 0 to 641 and 641 to 1281, with no gap or overlap.
    const auto px = [](float share, int size) {
        return static_cast<GLint>(std::lround(std::clamp(share, 0.0f, 1.0f) * static_cast<float>(size)));
    };
    const GLint x0 = px(camera.rect.x, width), y0 = px(camera.rect.y, height);
    const GLint x1 = px(camera.rect.xMax(), width), y1 = px(camera.rect.yMax(), height);
    // An empty rectangle is left before it is counted, and before its height divides the aspect
    // ratio below.
    if (x1 <= x0 || y1 <= y0) return;
    ++stats.cameras;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    // glClear ignores the viewport, so the scissor is what keeps this camera's clear inside its
    // own rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    const bool sky = camera.clearFlags == CameraClearFlags::Skybox;
    // With any other flag nothing is cleared, and the camera draws over the colour and depth
    // already there.
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth || sky) {
        // The sky is drawn after the opaque surfaces, over what they left.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    const View view{camera,
                    camera.projectionMatrix(static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0)) *
                        camera.worldToCameraMatrix(),
                    camera.transform().position(), sky, camera.orthographic};

    glEnable(GL_DEPTH_TEST);
    // The sky triangle lies at depth 1, equal to the cleared depth, so a strict less-than test
    // would reject it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    lit_.setViewUniforms(view);

    culling_.cull(view);
    lit_.drawOpaque(view, stats);
    instanced_.draw(view, stats);
    debug_.drawColliders(view, stats);
    if (sky) {
        sky_.draw(view, stats);
        // The sky has a program of its own, so the lit one is selected again for the transparent
        // meshes.
        frame_.useLit(frame_.litMeshes);
    }
    lit_.drawTransparent(view, stats);
    frame_.useColor(view.viewProj);
    lit_.drawTexts(view, stats);
    if (options.debugLines) debug_.drawLines(engine, stats);
    // Depth clears obey the depth mask, so it is left on for the next camera's clear and the next
    // frame's.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace engine::platform
