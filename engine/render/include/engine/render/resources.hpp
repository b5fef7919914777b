#pragma once
// Game resources by path, relative to the resource folder (the game's assets/ folder unless set
// otherwise), without the file's extension. Each is read once and shared by every caller.
//
//   Materials/v_Default  ->  <root>/Materials/v_Default.material.json
//   Textures/road        ->  <root>/Textures/road.png (or .jpg)
//
// A material file is a JSON object; every key is optional:
//   {"color": [r, g, b, a], "emissionColor": [r, g, b, a], "mainTexture": "Textures/x",
//    "emissionMap": "Textures/y", "unlit": false, "transparent": false}

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"

namespace engine {

class Resources {
public:
    static void setRoot(std::string folder);
    static const std::string& root();

    // nullptr when there is no resource of that kind at the path, or it cannot be read (logged).
    static std::shared_ptr<Material> loadMaterial(std::string_view path);
    static std::shared_ptr<Texture> loadTexture(std::string_view path);
    // Forgets what was read, so the next load reads the files again.
    static void clearCache();
};

}  // namespace engine
