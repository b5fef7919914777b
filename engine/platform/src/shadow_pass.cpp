#include "shadow_pass.hpp"

#include <algorithm>
#include <cmath>

namespace engine::platform {

namespace {

// The shadow map covers the main camera's view up to this many metres ahead.
constexpr float kShadowDistance = 50;
// How far towards the sun beyond the covered view a caster may stand, metres.
constexpr float kShadowCasterReach = 60;
// Casters less tall than this many metres are flat ground; they cast nothing.
constexpr float kFlatCaster = 0.2f;

}  // namespace

ShadowPass::~ShadowPass() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (frame_.shadowTexture) glDeleteTextures(1, &frame_.shadowTexture);
}

bool ShadowPass::init(GlslDialect dialect, std::string& error) {
    if (!meshes_.program.build(kShadowShader, dialect, error) ||
        !copies_.program.build(kShadowCopiesShader, dialect, error))
        return false;
    for (Program* p : {&meshes_, &copies_}) p->modelViewProj = p->program.uniform("uModelViewProj");
    // Compared in the lookup, filtered: each tap is a 2 x 2 percentage-closer test.
    glGenTextures(1, &frame_.shadowTexture);
    makeMap();
    glBindTexture(GL_TEXTURE_2D, frame_.shadowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, frame_.shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        glDeleteFramebuffers(1, &fbo_);
        fbo_ = 0;
    }

    return true;
}

void ShadowPass::resize() {
    if (frame_.shadowMapSize != frame_.settings.shadowMapSize) makeMap();
}

void ShadowPass::makeMap() {
    frame_.shadowMapSize = frame_.settings.shadowMapSize;
    glBindTexture(GL_TEXTURE_2D, frame_.shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, frame_.shadowMapSize, frame_.shadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ShadowPass::draw(const Camera& camera, float aspect, FrameStats& stats) {
    // The smallest sphere round the camera's view from its near plane to the shadow distance: its
    // size does not change as the camera turns, so the shadows' edges stand still.
    const float n = camera.nearClipPlane;
    const float f = std::max(std::min(camera.farClipPlane, kShadowDistance), n + 1);
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    const float k2 = tanHalf * tanHalf * (1 + aspect * aspect);
    const float along = std::min(f, 0.5f * (n + f) * (1 + k2));
    const float radius =
        std::sqrt(std::max((f - along) * (f - along) + f * f * k2, (along - n) * (along - n) + n * n * k2));
    // Rounded up to whole metres, so a widening field of view does not rescale the map every frame.
    const float r = std::ceil(radius);
    const Vector3 centre = camera.transform().position() + camera.transform().forward() * along;

    const Vector3 l = frame_.sun.direction;
    const Vector3 ref = std::abs(l.y) > 0.99f ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    const Vector3 right = Vector3::cross(ref, l).normalized();
    const Vector3 up = Vector3::cross(l, right);
    // The centre snapped to whole texels across the light, so moving the camera does not make the
    // edges crawl.
    const float texel = 2 * r / static_cast<float>(frame_.shadowMapSize);
    const float cx = std::floor(Vector3::dot(right, centre) / texel) * texel;
    const float cy = std::floor(Vector3::dot(up, centre) / texel) * texel;
    const float cz = Vector3::dot(l, centre);
    const float back = r + kShadowCasterReach;
    Matrix4x4 lightViewProj;
    const Vector3 rows[3] = {right * (1 / r), up * (1 / r), l * (2 / (r + back))};
    const float offsets[3] = {-cx / r, -cy / r, (back - cz) * 2 / (r + back) - 1};
    for (int row = 0; row < 3; ++row) {
        lightViewProj(row, 0) = rows[row].x;
        lightViewProj(row, 1) = rows[row].y;
        lightViewProj(row, 2) = rows[row].z;
        lightViewProj(row, 3) = offsets[row];
    }
    lightViewProj(3, 3) = 1;
    // Clip space to texture space: [-1, 1] to [0, 1] on every axis.
    Matrix4x4 bias = Matrix4x4::identity();
    for (int row = 0; row < 3; ++row) {
        bias(row, row) = 0.5f;
        bias(row, 3) = 0.5f;
    }
    frame_.shadowLookup = bias * lightViewProj;
    frame_.shadowTexelWorld = texel;
    // Receivers read the map a few texels round their own spot (the normal offset, the filter).
    frame_.footprint.fit(camera.projectionMatrix(aspect) * camera.worldToCameraMatrix(), right, up, 4 * texel);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, frame_.shadowMapSize, frame_.shadowMapSize);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Faces towards the sun only (the light's view keeps the camera's winding): half the
    // triangles to set up. The slope-scaled offset and the receivers' normal offset keep lit faces
    // from shadowing themselves.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(meshes_.program.id());
    for (const MeshRenderer* m : frame_.meshes) {
        if (m->sharedMaterial() && m->sharedMaterial()->transparent) continue;
        const auto* filter = m->getComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        // Flat, level surfaces (the ground, the road and its markings) only receive: nothing
        // stands under them to shadow.
        const Bounds box = m->bounds();
        const Vector3 size = box.size();
        if (size.y < kFlatCaster || std::max({size.x, size.y, size.z}) < kSmallThing || !visible(box, lightViewProj) ||
            !frame_.footprint.overlaps(box))
            continue;
        const auto* buffers = frame_.cache.mesh(filter->coarseMesh ? filter->coarseMesh : filter->mesh);
        if (!buffers) continue;
        const Matrix4x4 model = localToWorldMatrix(m->transform());
        glUniformMatrix4fv(meshes_.modelViewProj, 1, GL_FALSE, (lightViewProj * model).data());
        const int drawCalls = stats.drawCalls;
        FrameState::drawSeen(*buffers, model, lightViewProj, stats, &frame_.footprint);
        stats.shadowDrawCalls += stats.drawCalls - drawCalls;
    }
    glUseProgram(copies_.program.id());
    for (const MeshInstances* copies : frame_.instanced) {
        if (copies->material && copies->material->transparent) continue;
        auto* buffers = frame_.cache.instances(*copies);
        if (!buffers) continue;
        const Matrix4x4 world = localToWorldMatrix(copies->transform());
        // Only copies standing in the covered sphere, or near enough to throw a shadow into it.
        const GLsizei count =
            culling_.showCopies(*copies, *buffers, world, lightViewProj, centre, r, r, 0, &frame_.footprint);
        if (count == 0) continue;
        glUniformMatrix4fv(copies_.modelViewProj, 1, GL_FALSE, (lightViewProj * world).data());
        glBindVertexArray(buffers->vao);
        glDrawElementsInstanced(GL_TRIANGLES, buffers->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        stats.triangles += buffers->indexCount / 3 * count;
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    frame_.shadowsDrawn = true;
}

}  // namespace engine::platform
