#pragma once
// Many copies of one mesh with one material on a scene object (trees, tyre stacks, posts): each
// pose is relative to the object's transform. The renderer draws them in one instanced draw call
// per view (the shadow map's too), sending only the copies inside that view. Changing `poses`
// costs a pass over them in the next frame; leaving them alone costs a comparison.
// A far stand-in, a plainer mesh of the same outline, may take the place of `mesh` for the copies
// far from a perspective view's eye: those are a second instanced draw in that view.

#include <memory>
#include <vector>

#include "engine/render/material.hpp"
#include "engine/render/matrix.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class MeshInstances : public ComponentOf<MeshInstances, Renderer> {
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    std::vector<Matrix4x4> poses;
    // Drawn instead of `mesh` for the copies whose bounding sphere's centre is more than
    // `farDistance` metres (world units) from the eye of a perspective view; the shadow map keeps
    // `mesh`. Off without a far mesh or at a distance of 0. Same material, same poses; copies are
    // culled by `mesh`'s bounds, so the far mesh should keep within them.
    std::shared_ptr<Mesh> farMesh;
    float farDistance = 0;

    // The box around every copy's moved mesh bounds, in world space. Without a mesh or poses: an
    // empty box at the object's position.
    Bounds bounds() const override;
};

}  // namespace engine
