/*
 * Scene objects get their look here: makeMaterial builds a material, whose optional texture can
 * come from stripes, and show puts it on an object with a mesh.
 */
#include "scenes/look.hpp"

#include "engine/render/mesh_renderer.hpp"

namespace scenes {

std::shared_ptr<engine::Material> makeMaterial(const char* name, engine::Color color,
                                               std::shared_ptr<engine::Texture> texture) {
    auto m = std::make_shared<engine::Material>(name);
    m->color = color;
    if (texture) m->setMainTexture(std::move(texture));
    return m;
}

void show(engine::GameObject& obj, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material) {
    obj.addComponent<engine::MeshFilter>().mesh = std::move(mesh);
    obj.addComponent<engine::MeshRenderer>().setSharedMaterial(std::move(material));
}

// Columns alternate from a, so a count of 3 makes six pixels, a b a b a b; point filtering keeps
// the edges hard.
std::shared_ptr<engine::Texture> stripes(engine::Color a, engine::Color b, int count) {
    auto t = std::make_shared<engine::Texture>(count * 2, 1);
    for (int x = 0; x < count * 2; ++x) t->setPixel(x, 0, x % 2 ? b : a);
    t->filterMode = engine::FilterMode::Point;
    t->apply();
    return t;
}

}  // namespace scenes
