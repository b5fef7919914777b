/*
 * Loads textures and materials from below the application's asset root and caches them under the
 * extensionless path the caller gave. A load first drops the cache if the root has changed, then
 * looks in the cache, then on disk. Only successes are cached, so a missing or broken file is
 * tried again on the next call. Materials fetch their textures through the same cache, so two that
 * name one texture path share the object.
 */
#include "engine/render/resources.hpp"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/core/file_io.hpp"
#include "engine/http/image.hpp"
#include "engine/json/json.hpp"

namespace engine {

namespace {

Color colorFrom(const json::Value& j, Color fallback) {
    // Anything but an array of at least three elements keeps the fallback; a missing fourth means
    // opaque, so [1, 0, 0] gives alpha 1.
    if (!j.is_array() || j.size() < 3) return fallback;
    Color c{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
    return c;
}

}  // namespace

void Resources::followRoot() {
    // Cache keys are relative to the root, so after a change of root the same key could return the
    // old root's asset.
    if (cachedRoot_ == root()) return;
    clearCache();
    cachedRoot_ = root();
}

std::filesystem::path Resources::resolve(std::string_view path, std::string_view extension) const {
    // The extension is appended as text, not substituted, so a dot in the name survives: "rock.v2"
    // becomes "rock.v2.png".
    return root() / (std::string(path) + std::string(extension));
}

std::shared_ptr<Texture> Resources::readTexture(const std::filesystem::path& file) {
    const RegularFileRead read = readRegularFile(file);
    std::string error = read.status == RegularFileRead::Status::Missing ? "no such file" : read.error;
    if (read.status == RegularFileRead::Status::Read) {
        // The game's own files: no size limit but the decoder's, its other refusals as for downloads.
        const http::ImageResult decoded =
            http::decodeImage(read.contents, http::ImageLimits{.maxWidth = INT_MAX, .maxHeight = INT_MAX});
        if (decoded.ok()) return Texture::fromImageRows(decoded.image.width, decoded.image.height, decoded.image.rgba);
        error = decoded.error;
    }
    logError(engine_.log(), fmt::format("Resources: {} is not a readable image ({})", file.string(), error));
    return nullptr;
}

std::shared_ptr<Material> Resources::readMaterial(const std::filesystem::path& file, std::string_view name) {
    std::ifstream in(file, std::ios::binary);
    json::Value j;
    try {
        j = json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    } catch (const json::ParseError& e) {
        logError(engine_.log(), fmt::format("Resources: {} is not a material file ({})", file.string(), e.what()));
        return nullptr;
    }
    if (!j.is_object()) {
        logError(engine_.log(), fmt::format("Resources: {} is not a material file", file.string()));
        return nullptr;
    }
    auto m = std::make_shared<Material>(std::string(name));
    try {
        // An absent key yields a null value, which colorFrom turns into the new material's own
        // default.
        m->color = colorFrom(j.value("color", json::Value()), m->color);
        m->emissionColor = colorFrom(j.value("emissionColor", json::Value()), m->emissionColor);
        m->unlit = j.value("unlit", false);
        m->transparent = j.value("transparent", false);
        // A texture that fails to load arrives here as nullptr and does not fail the material.
        if (j.contains("mainTexture")) m->setMainTexture(loadTexture(j["mainTexture"].get<std::string>()));
        if (j.contains("emissionMap"))
            m->setTexture(Material::kEmissionMap, loadTexture(j["emissionMap"].get<std::string>()));
    } catch (const json::Value::exception& e) {
        logError(engine_.log(), fmt::format("Resources: {}: {}", file.string(), e.what()));
        return nullptr;
    }
    return m;
}

const std::filesystem::path& Resources::root() const { return engine_.application().assetsRoot; }

void Resources::clearCache() {
    // Drops only the cache's references; assets still held elsewhere live on, and the next load
    // makes a separate object.
    materials_.clear();
    textures_.clear();
}

std::shared_ptr<Material> Resources::loadMaterial(std::string_view path) {
    followRoot();
    auto& materials = materials_;
    if (auto it = materials.find(path); it != materials.end()) return it->second;
    const auto file = resolve(path, ".material.json");
    if (!std::filesystem::is_regular_file(file)) return nullptr;
    auto m = readMaterial(file, std::filesystem::path(path).filename().string());
    if (m) materials.emplace(std::string(path), m);
    return m;
}

std::shared_ptr<Texture> Resources::loadTexture(std::string_view path) {
    followRoot();
    auto& textures = textures_;
    if (auto it = textures.find(path); it != textures.end()) return it->second;
    // The first file that exists decides: an unreadable .png returns nullptr even when a .jpg lies
    // beside it.
    for (const char* extension : {".png", ".jpg"}) {
        const auto file = resolve(path, extension);
        if (!std::filesystem::is_regular_file(file)) continue;
        auto t = readTexture(file);
        if (t) {
            t->name = std::filesystem::path(path).filename().string();
            textures.emplace(std::string(path), t);
        }
        return t;
    }
    return nullptr;
}

}  // namespace engine
