#include "instanced_pass.hpp"

namespace engine::platform {

namespace {

// Small copies are sent only this near the eye (times the settings' far-distance scale).
constexpr float kSmallCopyDistance = 140;

}  // namespace

void InstancedPass::draw(const View& view, FrameStats& stats) {
    if (view.map || frame_.instanced.empty()) return;
    frame_.useLit(frame_.litCopies);
    for (const MeshInstances* copies : frame_.instanced) drawCopies(*copies, view, stats);
    frame_.useLit(frame_.litMeshes);
}

void InstancedPass::drawCopies(const MeshInstances& copies, const View& view, FrameStats& stats) {
    auto* buffers = frame_.cache.instances(copies);
    if (!buffers) return;
    const Matrix4x4 world = localToWorldMatrix(copies.transform());
    const GLsizei count = culling_.showCopies(copies, *buffers, world, view.viewProj, view.eye,
                                              kSmallCopyDistance * frame_.settings.farDistanceScale, kNoReach,
                                              copies.farDistance * frame_.settings.farDistanceScale);
    if (count == 0 && buffers->farCount == 0) return;
    frame_.setMaterial(materialOrDefault(copies.material));
    frame_.setModel(world);
    // The near copies with the mesh, the far ones with their stand-in: one call each.
    const auto draw = [&stats](GLuint vao, GLsizei indices, GLsizei copiesDrawn) {
        if (copiesDrawn == 0) return;
        glBindVertexArray(vao);
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, copiesDrawn);
        ++stats.drawCalls;
        stats.triangles += indices / 3 * copiesDrawn;
    };
    draw(buffers->vao, buffers->indexCount, count);
    draw(buffers->farVao, buffers->farIndexCount, buffers->farCount);
    ++stats.meshesDrawn;
}

}  // namespace engine::platform
