/*
 * Switches an object on and off and attaches components to it, and passes both kinds of change on
 * to the engine. The transform supplies the parent, which decides the path and whether switching
 * on takes effect at once.
 */
#include "engine/core/game_object.hpp"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/engine.hpp"

namespace engine {

std::string detail::unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The text comes from malloc and name already holds a copy; free accepts the null of a failed
    // call.
    std::free(demangled);
    // Drop namespaces and enclosing scopes, but not the template arguments' ones.
    size_t cut = 0, depth = 0;
    // For a::Pool<b::Item> the cut lands after a::, giving Pool<b::Item>.
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        else if (name[i] == '>') --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (engine_->tracing()) engine_->trace("active", path(), on ? "on" : "off");
    Transform* parent = transform_.parent();
    bool parentActive = !parent || parent->gameObject().activeInHierarchy();
    // Under an inactive parent, switching on just records the flag.
    if (on && parentActive) {
        engine_->activate(*this);
    } else if (!on && activeInHierarchy_) {
        engine_->deactivate(*this);
    }
}

std::string GameObject::path() const {
    if (const Transform* p = transform_.parent()) return p->gameObject().path() + "/" + name_;
    return name_;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    // The owner is set and the component stored before onAttach, so the hook can already use both.
    component->owner_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    ref.onAttach();
    engine_->registerComponent(*this, ref);
}

}  // namespace engine
