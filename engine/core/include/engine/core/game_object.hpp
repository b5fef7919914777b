#pragma once
// A scene object: name, tag, own active flag, transform and ordered components.
// Objects are made and owned by the Engine (Engine::createObject); destroy is deferred.
// This header is all that a header declaring a component needs; code that uses the engine's
// services (time, input, log, prefs, scene loading) includes engine/core/engine.hpp.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/transform.hpp"

namespace engine {

class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    // Own flag; active in the hierarchy also needs every parent active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Switching on runs awake/onEnable of what becomes active; switching off runs onDisable and
    // stops the routines of this object and its children.
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    // Adds a component. Outside a scene build, awake and onEnable run at once when the object is
    // active; inside one they run when the build ends, after the scene has set the fields.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // First component of type T (or derived from it); nullptr when there is none.
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Marked objects (roots) survive scene loads.
    void dontDestroyOnLoad() { keepOnLoad_ = true; }
    bool survivesSceneLoad() const { return keepOnLoad_; }
    bool destroyPending() const { return destroyPending_; }
    // Path of names from the root, joined by '/'.
    std::string path() const;

private:
    friend class Engine;
    friend class Transform;
    void attach(std::unique_ptr<Component> component);

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool keepOnLoad_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;     // its onDestroy hooks have run; freed at the end of the frame
    bool awakePending_ = false;  // created inside a scene build, not yet woken
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline Transform& Component::transform() const { return owner_->transform(); }
inline Engine& Component::engine() const { return owner_->engine(); }

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* c : transform_.children())
        if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace engine
