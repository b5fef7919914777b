#pragma once
// The engine: owns the scene's objects, runs the frame, and gives components time, input,
// the log, random numbers, the preference store and scene loading.
//
// One frame (step()): log messages written by other threads delivered, frame services polled, every due physics step
// (fixedUpdate of started behaviours, one simulation step, trigger enters), then start and update, routines,
// lateUpdate, rendering with onGUI, then deferred destroys and the pending scene load. Input for the frame is set
// before step(); the went-down and went-up marks clear at its end.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/application.hpp"
#include "engine/core/frame_service.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/prefs.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene_registry.hpp"
#include "engine/core/systems.hpp"
#include "engine/core/time.hpp"

namespace engine {

class Engine {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // --- objects
    // A new active object, at the root or under `parent`.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A deep copy of `original` and its children, components with their field values; awake and
    // onEnable of the copy run after the whole copy exists. References between objects are copied
    // as they are (they still point at the originals).
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Deferred to the end of the frame; the object and its children go, with onDisable and onDestroy.
    void destroy(GameObject& object);
    // Turns awake/onEnable of objects made in its lifetime into one pass when it ends, so a
    // builder can set fields first. Scene loads use one; nest freely.
    class BuildScope {
    public:
        explicit BuildScope(Engine& e);
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
        ~BuildScope();

    private:
        Engine& engine_;
    };

    const std::vector<Transform*>& roots() const { return roots_; }
    // Object by path of names from the root ("Canvas/Panel/Button"); inactive ones included.
    GameObject* find(std::string_view path) const;
    // All objects, depth-first from each root in order.
    void forEachObject(const std::function<void(GameObject&)>& visit) const;
    // The first component of type T (or derived from it) on an active object, depth-first from the
    // roots in order; nullptr when none. No scene walk: from its first call for a T the engine keeps
    // the objects that hold a T, so a call costs a look at each of them (its parent chain, and its
    // place among its siblings when two of them are active). The first call for a T looks at every
    // object once.
    template <class T>
    T* findObjectOfType() const {
        const GameObject* first = firstActiveHolder(holdersOf(typeid(T), &isA<T>));
        return first ? first->getComponent<T>() : nullptr;
    }
    // Every component of type T (or derived from it) in the scene, live or not, in no particular
    // order, from the same lists: for per-frame work that picks among them (the player's camera).
    template <class T, class F>
    void forEachComponentOfType(F&& visit) const {
        for (const GameObject* o : holdersOf(typeid(T), &isA<T>).objects)
            for (const auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get())) visit(*t);
    }

    // --- scenes
    SceneRegistry& scenes() { return scenes_; }
    // Deferred to the end of the frame.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    // Loads at once (start-up, tests); not from inside a frame.
    void loadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return activeSceneName_; }
    int activeSceneIndex() const { return activeSceneIndex_; }
    // Raised by every scene load, a reload of the same scene included.
    int64_t sceneLoadCount() const { return sceneLoads_; }

    // --- routines
    // Runs the routine at once up to its first wait; it is then advanced once per frame until it
    // ends or `owner`'s object is switched off or destroyed. Refused (with a warning) when the
    // owner's object is inactive.
    void startRoutine(Behaviour& owner, Routine routine);
    void stopRoutines(Behaviour& owner);
    int routineCount() const;

    // --- frame
    // Runs one frame with `realDeltaTime` seconds of real time.
    void step(float realDeltaTime);
    // Whether a frame is running: true from the start of step() to its end.
    bool inFrame() const { return inFrame_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    void setTimeScale(float scale);

    Input& input() { return input_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Application& application() { return application_; }
    Prefs& prefs() { return *prefs_; }
    void setPrefs(std::unique_ptr<Prefs> prefs) { prefs_ = std::move(prefs); }

    // Optional layers; the engine does not own them.
    void addFrameService(FrameService& service);
    void removeFrameService(FrameService& service);
    void setPhysics(PhysicsSystem* physics) { physics_ = physics; }
    PhysicsSystem* physics() const { return physics_; }
    // Goes up whenever objects are switched on or off in the hierarchy (by setActive, re-parenting
    // or destroy), so that a layer which keeps state per active object looks again only then.
    uint64_t activationChanges() const { return activationChanges_; }
    void setPresentation(PresentationSystem* presentation) { presentation_ = presentation; }
    PresentationSystem* presentation() const { return presentation_; }

    // A per-engine service (an HTTP client, a physics world) made on first use as T(Engine&) and
    // owned by the engine; it goes after every object and routine, in reverse order of creation.
    template <class T>
    T& extension() {
        for (auto& e : extensions_)
            if (*e.type == typeid(T)) return *static_cast<T*>(e.object.get());
        auto owned = std::make_shared<T>(*this);
        T& ref = *owned;
        extensions_.push_back({&typeid(T), std::move(owned)});
        return ref;
    }

    // Trigger contact: onTriggerEnter(other) of every awoken behaviour on `target`, if it is active.
    void sendTriggerEnter(GameObject& target, Collider& other);

    // --- observation (headless runner): one call per observable change while a sink is set.
    using TraceSink = std::function<void(std::string_view line)>;
    void setTraceSink(TraceSink sink) { traceSink_ = std::move(sink); }
    bool tracing() const { return static_cast<bool>(traceSink_); }
    void trace(std::string_view kind, std::string_view subject, std::string_view value);

    // Calls a hook, turning an escaping exception into an Exception log line.
    template <class F>
    void guarded(Behaviour& b, const char* hook, F&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            reportException(b, hook, e.what());
        } catch (...) {
            reportException(b, hook, "unknown exception");
        }
    }

private:
    friend class GameObject;
    friend class Transform;
    friend class Behaviour;

    void registerComponent(GameObject& object, Component& component);

    // The objects holding a component of one type, for findObjectOfType: each object once, in no
    // particular order, destroyed ones dropped at the end of the frame.
    struct TypeHolders {
        const std::type_info* type;
        bool (*holds)(const Component&);
        std::vector<GameObject*> objects;
    };
    template <class T>
    static bool isA(const Component& c) {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
    // The list for `type`, made (from every object) at its first use.
    TypeHolders& holdersOf(const std::type_info& type, bool (*isType)(const Component&)) const;
    // Of `holders`, the active one that a depth-first walk from the roots meets first.
    const GameObject* firstActiveHolder(const TypeHolders& holders) const;
    // Reached by a depth-first walk from the roots that skips inactive objects' subtrees.
    static bool reachable(const GameObject& object);
    // `a` comes before `b` in depth-first order (a parent before its children, siblings in order).
    bool precedes(const GameObject& a, const GameObject& b) const;
    void onBehaviourEnabledChanged(Behaviour& b);
    void activate(GameObject& root);
    void deactivate(GameObject& root);
    void wake(Behaviour& b);
    // Awake (or onEnable) of every behaviour on an object that has just become active.
    void wakeObject(GameObject& obj);
    // Inside a scene build: wakeObject once the build ends (queued once per object).
    void deferWake(GameObject& obj);
    void becomeLive(Behaviour& b);
    void leaveLive(Behaviour& b);
    void destroyNow(GameObject& object);
    void finishBuild();
    void runPendingStarts();
    // Calls `call` on every live, started behaviour of `list` in creation order, guarded as `hook`.
    void runFrameHook(const char* hook, void (Behaviour::*call)(), const std::vector<Behaviour*>& list);
    void runFixedStep();
    void runRoutines();
    void flushDestroys();
    void performSceneLoad(int index);
    void reportException(Behaviour& b, const char* hook, const char* what);
    GameObject& copyObject(const GameObject& from, GameObject* parent);

    struct RoutineEntry {
        Behaviour* owner;
        Routine::Handle handle;
        int64_t suspendedFrame;
        bool stopped;
    };
    bool resumeRoutine(RoutineEntry& r);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    // Per frame hook, the behaviours whose type overrides it, in creation order; destroyed ones
    // leave at the end of the frame.
    std::vector<Behaviour*> fixedUpdates_, updates_, lateUpdates_, guis_;
    std::vector<Behaviour*> pendingStarts_;
    std::vector<GameObject*> pendingDestroys_;
    std::vector<GameObject*> awaitingAwake_;
    std::vector<RoutineEntry> routines_;
    std::vector<FrameService*> services_;
    int buildDepth_ = 0;
    bool behavioursDirty_ = false;
    std::vector<Routine::Handle> running_;  // routines inside resume() right now, innermost last

    SceneRegistry scenes_;
    std::string activeSceneName_;
    int activeSceneIndex_ = -1;
    int64_t sceneLoads_ = 0;
    uint64_t activationChanges_ = 0;
    std::optional<int> pendingScene_;

    Time time_;
    double fixedAccumulator_ = 0;
    Input input_;
    Log log_;
    Random random_;
    Application application_;
    std::unique_ptr<Prefs> prefs_;
    PhysicsSystem* physics_ = nullptr;
    PresentationSystem* presentation_ = nullptr;
    TraceSink traceSink_;
    bool inFrame_ = false;
    struct Extension {
        const std::type_info* type;
        std::shared_ptr<void> object;
    };
    std::vector<Extension> extensions_;
    mutable std::vector<std::unique_ptr<TypeHolders>> typeHolders_;
};

}  // namespace engine
