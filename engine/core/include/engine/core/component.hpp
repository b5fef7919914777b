#pragma once
// Components: the parts a scene object is made of. A Behaviour is a component with an enabled
// flag and lifecycle hooks that the engine calls by the usual component-engine rules.
// A component that refers to its object or siblings is declared with engine/core/game_object.hpp.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

class Engine;
class GameObject;
class Transform;
class Collider;

// The hooks the engine calls on every live behaviour each frame (or physics step), as bits.
enum FrameHook : unsigned {
    kFixedUpdateHook = 1u << 0,
    kUpdateHook = 1u << 1,
    kLateUpdateHook = 1u << 2,
    kOnGuiHook = 1u << 3,
    kAllFrameHooks = kFixedUpdateHook | kUpdateHook | kLateUpdateHook | kOnGuiHook,
};

class Component {
public:
    Component() = default;
    // Copies carry the fields of the component, never its owner or lifecycle state.
    Component(const Component&) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    // Sibling lookup on the same object; nullptr when there is none.
    template <class T>
    T* getComponent() const;

    // Called once the component is on its object (gameObject() is valid), before any lifecycle
    // hook. Engine layers use it to take in the components they manage (the physics world).
    virtual void onAttach() {}

    // A copy of this component with the same field values, for object cloning.
    virtual std::unique_ptr<Component> cloneComponent() const = 0;
    // Type name as shown in scene dumps and exception reports.
    virtual const char* typeName() const = 0;
    // The frame hooks a behaviour's type overrides (FrameHook bits); the engine calls only those.
    // All of them for a type not made with ComponentOf.
    virtual unsigned frameHooks() const { return kAllFrameHooks; }

protected:
    GameObject* owner_ = nullptr;

private:
    friend class GameObject;
    friend class Engine;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

    bool enabled() const { return enabled_; }
    // Turning a live behaviour off calls onDisable; turning it on calls onEnable (and queues start).
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    // Hooks. awake: once, when the object is first active (enabled or not); fields set by the
    // scene are in place, siblings exist. onEnable: after awake and on each re-enable.
    // start: once, before the first update or fixedUpdate; every object of the scene has awoken.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // Once a frame while enabled and active: start has run for it, every physics step due this
    // frame has run (with its trigger enters), and this frame's starts have all run. Behaviours
    // are called in the order they were added; one that goes live during the loop starts next
    // frame.
    virtual void update() {}
    // Once a frame after every update of this frame and after the routines have resumed; before
    // rendering and onGUI.
    virtual void lateUpdate() {}
    // Once per physics step, before the step is simulated; a frame has zero or more steps, all
    // before that frame's starts and updates. start has run for it in an earlier frame; the
    // frame time reads as the step length; the previous step's poses are written back and its
    // trigger enters delivered.
    virtual void fixedUpdate() {}
    // Another collider started to overlap a trigger of this object (or this object's collider
    // entered a trigger). Called on active objects whether the behaviour is enabled or not.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    // Once a frame while enabled and active, after lateUpdate, inside the window's GUI pass; draws
    // with the engine's immediate-mode GUI (gui::Gui). Not called without a window.
    virtual void onGUI() {}
    // When a live behaviour stops being live: it is disabled (enabled() already reads false), or
    // its object or a parent is switched off or destroyed. isActiveAndEnabled() reads false. On a
    // switch-off the object already reads inactive, its routines are stopped, and parents are
    // called before children (the children still read active). It comes before onDestroy.
    virtual void onDisable() {}
    // Once, at the end of the frame the object was destroyed in (or when a scene load sweeps it),
    // only if awake ran. The whole subtree has had its onDisables and its routines are stopped;
    // parents are called before children. The object is still in the scene (find() sees it, its
    // parent and components are intact); it is removed after the last onDestroy of the subtree.
    // Not called when the engine itself is destroyed.
    virtual void onDestroy() {}

private:
    friend class Engine;
    friend class GameObject;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // enabled && active in hierarchy && awoken && !destroyed
    bool startQueued_ = false;
    int routineCount_ = 0;
};

namespace detail {
// The class name without its namespaces, from the compiler's type information.
std::string unqualifiedTypeName(const std::type_info& type);

// T inherits Behaviour's own `hook` (a member it can't name plainly counts as overridden).
#define ENGINE_INHERITS_HOOK(hook) \
    requires { requires std::is_same_v<decltype(&T::hook), void (Behaviour::*)()>; }

template <class T>
constexpr unsigned frameHooksOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        unsigned hooks = 0;
        if (!ENGINE_INHERITS_HOOK(fixedUpdate)) hooks |= kFixedUpdateHook;
        if (!ENGINE_INHERITS_HOOK(update)) hooks |= kUpdateHook;
        if (!ENGINE_INHERITS_HOOK(lateUpdate)) hooks |= kLateUpdateHook;
        if (!ENGINE_INHERITS_HOOK(onGUI)) hooks |= kOnGuiHook;
        return hooks;
    }
}
#undef ENGINE_INHERITS_HOOK
}  // namespace detail

// Implements the boilerplate of a concrete component type: cloning and the type name.
//   class CountDown : public engine::BehaviourOf<CountDown> { ... };
template <class Derived, class Base = Behaviour>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> cloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    const char* typeName() const override {
        static const std::string name = detail::unqualifiedTypeName(typeid(Derived));
        return name.c_str();
    }
    unsigned frameHooks() const override { return detail::frameHooksOf<Derived>(); }
};

template <class Derived>
using BehaviourOf = ComponentOf<Derived, Behaviour>;

}  // namespace engine
