/*
 * Looks scenes up by a linear search on their name; adding a known name replaces its builder and
 * returns the same index, so indices handed out earlier stay valid.
 */
#include "engine/core/scene_registry.hpp"

namespace engine {

int SceneRegistry::add(std::string name, Builder build) {
    if (auto existing = indexOf(name)) {
        scenes_[static_cast<size_t>(*existing)].build = std::move(build);
        return *existing;
    }
    scenes_.push_back({std::move(name), std::move(build)});
    return count() - 1;
}

std::optional<int> SceneRegistry::indexOf(std::string_view name) const {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace engine
