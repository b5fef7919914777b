#pragma once
// Small helpers for how scene objects look: materials, meshes on objects, procedural textures.

#include <memory>

#include "engine/core/game_object.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/texture.hpp"

namespace scenes {

std::shared_ptr<engine::Material> makeMaterial(const char* name, engine::Color color,
                                               std::shared_ptr<engine::Texture> texture = nullptr);
// A MeshFilter and MeshRenderer on `obj`.
void show(engine::GameObject& obj, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material);
// `count` pairs of stripes along u, a then b.
std::shared_ptr<engine::Texture> stripes(engine::Color a, engine::Color b, int count);

}  // namespace scenes
