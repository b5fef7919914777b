/*
 * Gives a renderer its material, shared until a caller asks for one to edit, and works out
 * world-space boxes for one mesh or for many posed copies of it. With nothing to enclose, both
 * boxes shrink to the object's position.
 */
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/mesh_instances.hpp"

#include "engine/core/engine.hpp"
#include "engine/render/matrix.hpp"

namespace engine {

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
}

Material& MeshRenderer::material() {
    // The first call copies the shared material, so edits through the returned reference don't
    // reach its other holders. Later calls return the same copy until setSharedMaterial() replaces
    // it.
    if (!ownsMaterial_) {
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return *material_;
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = getComponent<MeshFilter>();
    if (!filter || !filter->mesh || filter->mesh->vertices().empty()) {
        const Vector3 p = transform().position();
        return {p, p};
    }
    return transformBounds(filter->mesh->bounds(), localToWorldMatrix(transform()));
}

}  // namespace engine

namespace engine {

Bounds MeshInstances::bounds() const {
    const Matrix4x4 world = localToWorldMatrix(transform());
    if (!mesh || mesh->vertices().empty() || poses.empty()) {
        const Vector3 p = transform().position();
        return {p, p};
    }
    // Seeding with a real pose keeps the world origin from stretching the box.
    Bounds box = transformBounds(mesh->bounds(), world * poses.front());
    for (const Matrix4x4& pose : poses) {
        const Bounds b = transformBounds(mesh->bounds(), world * pose);
        box.encapsulate(b.min);
        box.encapsulate(b.max);
    }
    return box;
}

}  // namespace engine
