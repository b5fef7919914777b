#pragma once
// Game resources by path, relative to the engine's assets root (Application::assetsRoot), without
// the file's extension. Each is read once per engine and shared by every caller. One per engine:
// engine.extension<Resources>().
//
//   Materials/v_Default  ->  <root>/Materials/v_Default.material.json
//   Textures/road        ->  <root>/Textures/road.png (or .jpg)
//
// A material file is a JSON object; every key is optional:
//   {"color": [r, g, b, a], "emissionColor": [r, g, b, a], "mainTexture": "Textures/x",
//    "emissionMap": "Textures/y", "unlit": false, "transparent": false}

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"

namespace engine {

class Engine;

class Resources {
public:
    explicit Resources(Engine& engine) : engine_(engine) {}

    // The engine's assets root. When it changes, what was read from the old one is forgotten.
    const std::filesystem::path& root() const;

    // nullptr when there is no resource of that kind at the path, or it cannot be read (logged).
    std::shared_ptr<Material> loadMaterial(std::string_view path);
    std::shared_ptr<Texture> loadTexture(std::string_view path);
    // Forgets what was read, so the next load reads the files again.
    void clearCache();

private:
    void followRoot();
    std::filesystem::path resolve(std::string_view path, std::string_view extension) const;
    std::shared_ptr<Material> readMaterial(const std::filesystem::path& file, std::string_view name);
    std::shared_ptr<Texture> readTexture(const std::filesystem::path& file);

    Engine& engine_;
    std::filesystem::path cachedRoot_;  // the root the caches were filled from
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

}  // namespace engine
