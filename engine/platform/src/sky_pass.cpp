/*
 * Draws what lies behind a scene: the backdrop meshes first, then the sky as a single triangle.
 * Backdrops go through the shared geometry drawing, so the sky program is bound only after them.
 * init() must succeed first, since the other calls use the program and uniform locations it fills
 * in.
 */
#include "sky_pass.hpp"

#include <algorithm>

namespace engine::platform {

bool SkyPass::init(GlslDialect dialect, std::string& error) {
    if (!sky_.build(kSkyShader, dialect, error)) return false;
    light_ = SkyUniforms::of(sky_);
    inverseViewProj_ = sky_.uniform("uInverseViewProj");
    eye_ = sky_.uniform("uEye");
    return true;
}

void SkyPass::setLight() const { setSkyLight(sky_, light_, frame_.sun); }

void SkyPass::draw(const View& view, FrameStats& stats) {
    drawBackdrops(view, stats);
    const Matrix4x4 inverse = view.viewProj.inverse();
    glUseProgram(sky_.id());
    glUniformMatrix4fv(inverseViewProj_, 1, GL_FALSE, inverse.data());
    glUniform3f(eye_, view.eye.x, view.eye.y, view.eye.z);
    glDisable(GL_CULL_FACE);
    // The sky leaves the depth buffer as it found it; depth writes and face culling are switched
    // back on below for whatever draws next.
    glDepthMask(GL_FALSE);
    glBindVertexArray(frame_.streamVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    ++stats.triangles;
}

void SkyPass::drawBackdrops(const View& view, FrameStats& stats) {
    if (frame_.backdrops.empty()) return;
    glDisable(GL_CULL_FACE);
    for (const auto& [renderer, backdrop] : frame_.backdrops) {
        const auto* filter = renderer->getComponent<MeshFilter>();
        const auto* buffers = filter ? frame_.cache.mesh(filter->mesh) : nullptr;
        if (!buffers) continue;
        // Round the camera, inside its far plane: the world's edge is never reached.
        const float radius = view.camera.farClipPlane * backdrop->farShare;
        // With the default shares, a far plane of 1000 gives radius 900 and full height; one of
        // 500 gives radius 450 and height 0.5.
        const float height = std::min(1.0f, radius / backdrop->fullHeightReach);
        const float foot = renderer->transform().position().y;
        frame_.drawGeometry(
            *buffers, Matrix4x4::trs({view.eye.x, foot, view.eye.z}, Quaternion::identity(), {radius, height, radius}),
            materialOrDefault(renderer->sharedMaterial()), view.viewProj, stats);
    }
    glEnable(GL_CULL_FACE);
}

}  // namespace engine::platform
