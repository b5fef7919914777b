#pragma once
// What the frame draws: the scene's cameras, lights, meshes, backdrops, copies and texts (and,
// when asked, its solid colliders) gathered once a frame, then per view the meshes in its view
// volume and the copies to send.

#include <typeinfo>
#include <vector>

#include "render_pass.hpp"

namespace engine::platform {

class CullingPass : public RenderPass {
public:
    using RenderPass::RenderPass;

    // The frame's lists of the frame state, from the active objects of `engine`'s scene.
    void collect(Engine& engine, bool colliders);
    // The perspective camera covering most of a screen of `width` x `height` pixels.
    const Camera* mainCamera(int width, int height) const;
    // The view's opaque and transparent meshes in the frame state: those in its view volume,
    // without the small ones on a map.
    void cull(const View& view);
    // The copies to send: in the view volume, the small ones within `smallReach` of `eye`, the
    // others within `reach` and twice their size. With a far stand-in and `farDistance` > 0, those
    // farther than it from `eye` go to the far stream buffer instead (their count in `farCount`).
    // How many went to the stream buffer (0: none to draw).
    GLsizei showCopies(const MeshInstances& copies, GpuCache::InstanceBuffers& buffers, const Matrix4x4& world,
                       const Matrix4x4& viewProj, Vector3 eye, float smallReach, float reach, float farDistance,
                       const SunFootprint* footprint = nullptr);

private:
    void collect(Transform& t, bool colliders);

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
    std::vector<int> shownCopies_, farCopies_;
};

// Things smaller than this many metres across: no shadow, no place on a map.
inline constexpr float kSmallThing = 1.2f;

}  // namespace engine::platform
