#pragma once
// A mesh on a scene object: MeshFilter holds the mesh, MeshRenderer draws it with a material.

#include <memory>

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class MeshFilter : public ComponentOf<MeshFilter, Component> {
public:
    // Shared with every filter that holds the same mesh; clones share it too.
    std::shared_ptr<Mesh> mesh;
    // Optional: the same shape with less detail, within the mesh's bounds, drawn where the detail
    // is lost (the sun's shadow map, maps seen from above). Without it the mesh is drawn there.
    std::shared_ptr<Mesh> coarseMesh;
};

class MeshRenderer : public ComponentOf<MeshRenderer, Renderer> {
public:
    MeshRenderer() = default;
    // A clone shares the material it was drawn with and makes its own copy on its first material().
    MeshRenderer(const MeshRenderer& o) : ComponentOf(o), material_(o.material_) {}

    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    // Every renderer given the same material draws with it; a change to it shows on all of them.
    void setSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy: made from the shared material at the first call (a new default
    // material when there is none) and drawn from then on. Later calls return the same copy.
    Material& material();

    // The mesh filter's mesh bounds, moved into world space (the box around the eight moved
    // corners). Without a mesh: an empty box at the object's position.
    Bounds bounds() const override;

private:
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
};

}  // namespace engine
