#pragma once
// The build's scenes: each a name and a function that builds its objects. The build index is
// the order of registration; index 0 is the first scene of the game.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

class SceneRegistry {
public:
    using Builder = std::function<void(Engine&)>;

    // Returns the new scene's build index. A name registered twice replaces the builder.
    int add(std::string name, Builder build);
    [[nodiscard]] std::optional<int> indexOf(std::string_view name) const;
    const std::string& name(int index) const { return scenes_.at(static_cast<size_t>(index)).name; }
    const Builder& builder(int index) const { return scenes_.at(static_cast<size_t>(index)).build; }
    int count() const { return static_cast<int>(scenes_.size()); }

private:
    struct Scene {
        std::string name;
        Builder build;
    };
    std::vector<Scene> scenes_;
};

}  // namespace engine
