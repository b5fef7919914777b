#pragma once
// How a surface looks: a colour, textures by property name ("_MainTex" is the main texture,
// "_EmissionMap" glows by itself, tinted by emissionColor) and whether light falls on it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/texture.hpp"

namespace engine {

class Material {
public:
    static constexpr std::string_view kMainTex = "_MainTex";
    static constexpr std::string_view kEmissionMap = "_EmissionMap";

    Material() = default;
    explicit Material(std::string materialName) : name(std::move(materialName)) {}

    std::shared_ptr<Texture> mainTexture() const { return getTexture(kMainTex); }
    void setMainTexture(std::shared_ptr<Texture> texture) { setTexture(kMainTex, std::move(texture)); }
    // A null texture removes the property.
    void setTexture(std::string_view property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> getTexture(std::string_view property) const;

    std::string name;
    Color color = Color::white();
    // Multiplies "_EmissionMap" (or stands alone without one); black adds no glow.
    Color emissionColor = Color::black();
    // Unlit surfaces show colour x main texture (plus emission) whatever the lights.
    bool unlit = false;
    // Blended by the main texture's and the colour's alpha, drawn after the opaque surfaces.
    bool transparent = false;

private:
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
};

}  // namespace engine
