#pragma once
// Many copies of one mesh with one material on a scene object (trees, tyre stacks, posts): each
// pose is relative to the object's transform. The renderer draws them in one instanced draw call
// per view (the shadow map's too), sending only the copies inside that view. Changing `poses`
// costs a pass over them in the next frame; leaving them alone costs a comparison.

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

    // The box around every copy's moved mesh bounds, in world space. Without a mesh or poses: an
    // empty box at the object's position.
    Bounds bounds() const override;
};

}  // namespace engine
