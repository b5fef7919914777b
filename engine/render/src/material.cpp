/*
 * Keeps a material's textures as a list of property and texture pairs, searched from the front.
 */
#include "engine/render/material.hpp"

#include <algorithm>

namespace engine {

void Material::setTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    auto it = std::find_if(textures_.begin(), textures_.end(), [&](const auto& p) { return p.first == property; });
    if (!texture) {
        // Setting null removes the entry, so getTexture answers nullptr just as for a property
        // that was not set.
        if (it != textures_.end()) textures_.erase(it);
        return;
    }
    if (it != textures_.end()) it->second = std::move(texture);
    else textures_.emplace_back(std::string(property), std::move(texture));
}

std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
    for (const auto& [textureProperty, texture] : textures_)
        if (textureProperty == property) return texture;
    return nullptr;
}

}  // namespace engine
