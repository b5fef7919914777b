/*
 * Runs the scene: owns the objects, calls the behaviours' hooks, resumes routines and advances
 * time. A behaviour goes from awake to onEnable to start, and its flags awoken_, live_ and
 * started_ decide which hooks it gets. step fixes the order within a frame: services, fixed steps,
 * starts, update, routines, lateUpdate, rendering, destruction, then a requested scene load. Hooks
 * may create, switch or destroy objects, so many loops go by index, waking is held back during
 * builds, and destroyed objects stay in memory until flushDestroys.
 */
#include "engine/core/engine.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace engine {

namespace {
// Seconds of slack, so rounding in summed deltas doesn't push a due wait or fixed step into the
// next frame.
constexpr double kWaitEpsilon = 1e-6;

// Parent first, then children in order; activate relies on this, since a child reads the flag its
// parent was just given. The size is read afresh each round, so children appended by a visit are
// reached too.
template <class F>
void forSubtree(GameObject& root, F&& visit) {
    visit(root);
    auto& children = root.transform().children();
    for (size_t i = 0; i < children.size(); ++i) forSubtree(children[i]->gameObject(), visit);
}

// Visits the behaviours of `obj` in order until `visit` returns false. By index: a hook may add
// components.
template <class F>
void forEachBehaviourOf(const GameObject& obj, F&& visit) {
    const auto& components = obj.components();
    for (size_t i = 0; i < components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(components[i].get());
        if (b && !visit(*b)) break;
    }
}
}  // namespace

Engine::Engine() : prefs_(std::make_unique<Prefs>(&log_)) {}

Engine::~Engine() {
    // Suspended coroutine frames go first, while the objects their locals may refer to still
    // exist.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Objects go without hooks: the program is ending.
    for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_, &guis_}) list->clear();
    typeHolders_.clear();
    objects_.clear();
    while (!extensions_.empty()) extensions_.pop_back();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& obj = *objects_.back();
    if (parent) {
        obj.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&obj.transform_);
        obj.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&obj.transform_);
        obj.activeInHierarchy_ = true;
    }
    return obj;
}

void Engine::registerComponent(GameObject& object, Component& component) {
    for (auto& list : typeHolders_) {
        if (!list->holds(component)) continue;
        // Listed already when an earlier component of the object is of the type.
        const auto& components = object.components_;
        // The new component is already last in components_, hence the range stops one short of the
        // end.
        const bool listed = std::any_of(components.begin(), components.end() - 1,
                                        [&](const std::unique_ptr<Component>& c) { return list->holds(*c); });
        if (!listed) list->objects.push_back(&object);
    }
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) return;
    const unsigned hooks = b->frameHooks();
    if (hooks & kFixedUpdateHook) fixedUpdates_.push_back(b);
    if (hooks & kUpdateHook) updates_.push_back(b);
    if (hooks & kLateUpdateHook) lateUpdates_.push_back(b);
    if (hooks & kOnGuiHook) guis_.push_back(b);
    if (!object.activeInHierarchy_ || object.destroyPending_) return;
    // During a build the object may still lack components and children, so its hooks wait for
    // finishBuild.
    if (buildDepth_ > 0) {
        deferWake(object);
        return;
    }
    wake(*b);
}

void Engine::deferWake(GameObject& obj) {
    if (obj.awakePending_) return;
    obj.awakePending_ = true;
    awaitingAwake_.push_back(&obj);
}

// awoken_ is set before the hook, so a setEnabled inside awake takes effect at once. Switching off
// and on there can make b live already, and the live_ test afterwards keeps onEnable from running
// twice.
void Engine::wake(Behaviour& b) {
    b.awoken_ = true;
    guarded(b, "awake", [&] { b.awake(); });
    GameObject& obj = b.gameObject();
    if (b.enabled_ && obj.activeInHierarchy_ && !obj.destroyPending_ && !b.live_) becomeLive(b);
}

// Behaviours that had their awake before only go live again, and live ones are passed over. A
// disabled one still gets awake, but no onEnable until it is enabled.
void Engine::wakeObject(GameObject& obj) {
    // A hook may switch the object off or destroy it.
    forEachBehaviourOf(obj, [&](Behaviour& b) {
        if (!obj.activeInHierarchy_ || obj.destroyPending_) return false;
        if (b.live_) return true;
        if (!b.awoken_) wake(b);
        else if (b.enabled_) becomeLive(b);
        return true;
    });
}

// start runs once in a behaviour's life, later than onEnable: it is queued here and called by
// runPendingStarts. startQueued_ keeps a behaviour toggled several times before then from being
// queued twice.
void Engine::becomeLive(Behaviour& b) {
    b.live_ = true;
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        pendingStarts_.push_back(&b);
    }
    guarded(b, "onEnable", [&] { b.onEnable(); });
}

void Engine::leaveLive(Behaviour& b) {
    b.live_ = false;
    guarded(b, "onDisable", [&] { b.onDisable(); });
}

// A change on an inactive object or a behaviour without its awake is dropped here without loss:
// enabled_ keeps the value, and wake or wakeObject reads it later.
void Engine::onBehaviourEnabledChanged(Behaviour& b) {
    GameObject& obj = b.gameObject();
    if (!obj.activeInHierarchy_ || !b.awoken_ || obj.destroyPending_) return;
    if (b.enabled_ && !b.live_) becomeLive(b);
    else if (!b.enabled_ && b.live_) leaveLive(b);
}

void Engine::activate(GameObject& root) {
    ++activationChanges_;
    // Called when root's own flag is on and its parent (if any) is active.
    std::vector<GameObject*> woken;
    // Flags first, hooks after, so a hook sees the whole subtree's new state. With root on, A off
    // and B on under A, only root is switched on, as A holds back what is below it.
    forSubtree(root, [&](GameObject& obj) {
        Transform* p = obj.transform_.parent_;
        bool parentActive = !p || p->gameObject().activeInHierarchy_;
        if (!obj.activeSelf_ || !parentActive || obj.activeInHierarchy_) return;
        obj.activeInHierarchy_ = true;
        woken.push_back(&obj);
    });
    for (GameObject* obj : woken) {
        if (buildDepth_ > 0) deferWake(*obj);
        else wakeObject(*obj);
    }
}

void Engine::deactivate(GameObject& root) {
    ++activationChanges_;
    forSubtree(root, [&](GameObject& obj) {
        if (!obj.activeInHierarchy_) return;
        obj.activeInHierarchy_ = false;
        forEachBehaviourOf(obj, [&](Behaviour& b) {
            // Routines stop when the object goes inactive, also those of disabled behaviours;
            // leaveLive by itself doesn't stop them.
            if (b.routineCount_ > 0) stopRoutines(b);
            if (b.live_) leaveLive(b);
            return true;
        });
    });
}

GameObject& Engine::instantiate(const GameObject& original, GameObject* parent) {
    // Holds back the copy's hooks until the function returns, so awake finds the complete tree and
    // the name with its suffix. Inside an outer build they wait for that one to end.
    BuildScope scope(*this);
    GameObject& copy = copyObject(original, parent);
    copy.name_ += "(Clone)";
    return copy;
}

GameObject& Engine::copyObject(const GameObject& from, GameObject* parent) {
    // The children as they are now: the copy may be going under `from` itself.
    const std::vector<Transform*> children = from.transform_.children_;
    GameObject& to = createObject(from.name_, parent);
    to.tag_ = from.tag_;
    to.activeSelf_ = from.activeSelf_;
    // createObject took the object as switched on; this puts in the original's own flag. It has to
    // come before attach, as registerComponent goes by activeInHierarchy_ when deciding whether to
    // wake.
    to.activeInHierarchy_ = to.activeSelf_ && (!parent || parent->activeInHierarchy_);
    to.transform_.localPosition_ = from.transform_.localPosition_;
    to.transform_.localRotation_ = from.transform_.localRotation_;
    to.transform_.localScale_ = from.transform_.localScale_;
    to.transform_.forgetWorldPose();
    for (auto& c : from.components_) to.attach(c->cloneComponent());
    for (Transform* child : children) copyObject(child->gameObject(), &to);
    return to;
}

// Only marks and queues: the object stays live, and its frame hooks go on, until flushDestroys.
// Marking the whole subtree keeps new routines, wakes and trigger calls off it meanwhile, and a
// second destroy of any part is ignored.
void Engine::destroy(GameObject& object) {
    if (object.destroyPending_) return;
    forSubtree(object, [](GameObject& o) { o.destroyPending_ = true; });
    pendingDestroys_.push_back(&object);
}

// destroyed_ is set before the hooks run, so code testing it already treats the subtree as gone.
// deactivate then brings onDisable, and after that onDestroy goes to the behaviours that had their
// awake.
void Engine::destroyNow(GameObject& object) {
    forSubtree(object, [](GameObject& o) {
        o.destroyPending_ = true;
        o.destroyed_ = true;
    });
    if (object.activeInHierarchy_) deactivate(object);
    forSubtree(object, [&](GameObject& obj) {
        forEachBehaviourOf(obj, [&](Behaviour& b) {
            if (b.routineCount_ > 0) stopRoutines(b);
            if (b.awoken_) guarded(b, "onDestroy", [&] { b.onDestroy(); });
            // Blanked rather than erased, as runPendingStarts may be walking the list by index.
            if (b.startQueued_)
                std::replace(pendingStarts_.begin(), pendingStarts_.end(), &b, static_cast<Behaviour*>(nullptr));
            b.startQueued_ = false;
            return true;
        });
    });
    if (object.transform_.parent_) {
        object.transform_.detachFromParent();
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), &object.transform_);
        if (it != roots_.end()) roots_.erase(it);
    }
    behavioursDirty_ = true;
}

void Engine::flushDestroys() {
    for (size_t i = 0; i < pendingDestroys_.size(); ++i) {
        GameObject* obj = pendingDestroys_[i];
        if (!obj->destroyed_) destroyNow(*obj);  // may have gone with a destroyed parent already
    }
    pendingDestroys_.clear();
    if (!behavioursDirty_) return;
    behavioursDirty_ = false;
    // A child taken out from under a destroyed parent before the frame ended stays.
    for (auto& o : objects_)
        if (o->destroyPending_ && !o->destroyed_) o->destroyPending_ = false;
    // The pointer lists are swept before objects_, since their tests read destroyed_ through the
    // pointers.
    for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_, &guis_})
        std::erase_if(*list, [](Behaviour* b) { return b->gameObject().destroyed_; });
    for (auto& list : typeHolders_) std::erase_if(list->objects, [](GameObject* o) { return o->destroyed_; });
    std::erase_if(pendingStarts_, [](Behaviour* b) { return b == nullptr; });
    std::erase_if(awaitingAwake_, [](GameObject* o) { return o->destroyed_; });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

Engine::BuildScope::BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }

// Scopes nest, and only the end of the outermost wakes what was gathered.
Engine::BuildScope::~BuildScope() {
    if (--engine_.buildDepth_ == 0) engine_.finishBuild();
}

void Engine::finishBuild() {
    // The depth is already 0, so components these hooks add to active objects wake at once. A
    // nested build inside a hook runs this function over the list and clears it; the outer loop
    // then ends, as it reads the size afresh.
    for (size_t i = 0; i < awaitingAwake_.size(); ++i) {
        GameObject* obj = awaitingAwake_[i];
        obj->awakePending_ = false;
        wakeObject(*obj);
    }
    awaitingAwake_.clear();
}

// For "Body/Wheel", each root named Body is asked for Wheel in turn, so one without it doesn't
// hide a later root of the same name. Inactive roots are searched too.
GameObject* Engine::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (Transform* r : roots_) {
        if (r->gameObject().name() != rootName) continue;
        if (slash == std::string_view::npos) return &r->gameObject();
        if (Transform* t = r->find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

// Built on the first request for a type from the objects there are, then maintained by
// registerComponent and flushDestroys. Each list has its own allocation, so a returned reference
// holds when typeHolders_ grows.
Engine::TypeHolders& Engine::holdersOf(const std::type_info& type, bool (*isType)(const Component&)) const {
    for (auto& list : typeHolders_)
        if (list->type == &type || *list->type == type) return *list;
    auto list = std::make_unique<TypeHolders>(TypeHolders{&type, isType, {}});
    for (const auto& o : objects_) {
        if (o->destroyed_) continue;
        const auto& components = o->components_;
        if (std::any_of(components.begin(), components.end(),
                        [&](const std::unique_ptr<Component>& c) { return isType(*c); }))
            list->objects.push_back(o.get());
    }
    typeHolders_.push_back(std::move(list));
    return *typeHolders_.back();
}

const GameObject* Engine::firstActiveHolder(const TypeHolders& holders) const {
    const GameObject* first = nullptr;
    for (const GameObject* o : holders.objects)
        if (reachable(*o) && (!first || precedes(*o, *first))) first = o;
    return first;
}

bool Engine::reachable(const GameObject& object) {
    // A root that is not destroyed is one of roots_; a destroyed subtree is out of the scene.
    for (const GameObject* o = &object; o; o = o->transform_.parent_ ? &o->transform_.parent_->gameObject() : nullptr)
        if (!o->activeInHierarchy_ || o->destroyed_) return false;
    return true;
}

// Compares places in a parent-first walk of the scene. Both sides climb to equal depth; meeting
// there means an ancestor, which comes first, or the same object. Otherwise they climb until they
// share a parent, whose child list decides: for A/X/P and A/Y, P climbs to X, and X against Y
// settles it.
bool Engine::precedes(const GameObject& a, const GameObject& b) const {
    auto depth = [](const Transform* t) {
        int d = 0;
        for (; t->parent_; t = t->parent_) ++d;
        return d;
    };
    const Transform* ta = &a.transform_;
    const Transform* tb = &b.transform_;
    int da = depth(ta), db = depth(tb);
    // Up to the same depth: an ancestor comes before its descendants.
    for (; da > db; --da) ta = ta->parent_;
    if (ta == tb) return false;
    for (; db > da; --db) tb = tb->parent_;
    if (ta == tb) return true;
    while (ta->parent_ != tb->parent_) {
        ta = ta->parent_;
        tb = tb->parent_;
    }
    // Siblings (or roots): the one listed first.
    const std::vector<Transform*>& siblings = ta->parent_ ? ta->parent_->children_ : roots_;
    for (const Transform* t : siblings) {
        if (t == ta) return true;
        if (t == tb) return false;
    }
    return false;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& visit) const {
    for (size_t i = 0; i < roots_.size(); ++i) forSubtree(roots_[i]->gameObject(), visit);
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(std::string_view name) {
    auto index = scenes_.indexOf(name);
    if (!index) {
        log_.write(LogType::Error,
                   fmt::format("Scene '{}' couldn't be loaded because it has not been added to the build", name));
        return;
    }
    // Only noted here and carried out at the end of step, so of several requests in a frame the
    // last one counts.
    pendingScene_ = *index;
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= scenes_.count()) {
        log_.write(LogType::Error, fmt::format("Scene with build index {} couldn't be loaded: the build has {} scenes",
                                               buildIndex, scenes_.count()));
        return;
    }
    pendingScene_ = buildIndex;
}

void Engine::loadSceneNow(std::string_view name) {
    auto index = scenes_.indexOf(name);
    if (!index) throw std::invalid_argument(fmt::format("unknown scene '{}'", name));
    performSceneLoad(*index);
    flushDestroys();
}

void Engine::performSceneLoad(int index) {
    // Until none is left: the outgoing objects' hooks may make new ones.
    for (bool swept = true; swept;) {
        swept = false;
        for (size_t i = 0; i < roots_.size(); ++i) {
            GameObject& root = roots_[i]->gameObject();
            if (root.keepOnLoad_ || root.destroyed_) continue;
            destroyNow(root);
            swept = true;
            // Start over from the first root, as the removal and the hooks have changed roots_.
            break;
        }
    }
    activeSceneIndex_ = index;
    activeSceneName_ = scenes_.name(index);
    ++sceneLoads_;
    if (tracing()) trace("scene", activeSceneName_, std::to_string(index));
    // The builder's objects wake when this scope closes, after the whole scene stands and the
    // active scene fields are set.
    BuildScope scope(*this);
    scenes_.builder(index)(*this);
}

// ---------------------------------------------------------------- routines

void Engine::startRoutine(Behaviour& owner, Routine routine) {
    if (!routine.valid()) return;
    if (!owner.gameObject().activeInHierarchy_ || owner.gameObject().destroyPending_) {
        log_.write(LogType::Warning, fmt::format("Routine couldn't be started because the game object '{}' is inactive",
                                                 owner.gameObject().name()));
        return;
    }
    Routine::Handle handle = routine.release();
    handle.promise().engine = this;
    routines_.push_back({&owner, handle, time_.frameCount, false});
    ++owner.routineCount_;
    resumeRoutine(routines_.back());
}

bool Engine::resumeRoutine(RoutineEntry& entry) {
    // The entry may move while the routine runs (it can start others); work by index.
    size_t index = static_cast<size_t>(&entry - routines_.data());
    Routine::Handle h = entry.handle;
    // Cleared so that a plain suspension, one that sets no wait, counts as due in the next frame.
    h.promise().wait = WaitKind::None;
    // A stack, as a routine can start another while it runs. stopRoutines looks here so that it
    // doesn't destroy a frame that is executing.
    running_.push_back(h);
    h.resume();
    running_.pop_back();
    RoutineEntry& e = routines_[index];
    // Finished, or stopped while it was running: the destruction that stopRoutines left out
    // happens here. In the second case the count was lowered there already, and an error is not
    // reported.
    if (e.stopped || h.done()) {
        if (h.done() && !e.stopped && h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& ex) {
                reportException(*e.owner, "routine", ex.what());
            } catch (...) {
                reportException(*e.owner, "routine", "unknown exception");
            }
        }
        if (!e.stopped) {
            e.stopped = true;
            --e.owner->routineCount_;
        }
        h.destroy();
        e.handle = nullptr;
        return false;
    }
    auto& p = h.promise();
    e.suspendedFrame = time_.frameCount;
    if (p.wait == WaitKind::ScaledSeconds) p.wakeTime = time_.time + p.seconds;
    return true;
}

void Engine::stopRoutines(Behaviour& owner) {
    for (auto& r : routines_) {
        if (r.owner != &owner || r.stopped) continue;
        r.stopped = true;
        --owner.routineCount_;
        // A routine that is running right now is destroyed when it suspends.
        if (r.handle && std::find(running_.begin(), running_.end(), r.handle) == running_.end()) {
            r.handle.destroy();
            r.handle = nullptr;
        }
    }
}

int Engine::routineCount() const {
    int n = 0;
    for (auto& r : routines_)
        if (!r.stopped) ++n;
    return n;
}

void Engine::runRoutines() {
    const double now = time_.time;
    const int64_t frame = time_.frameCount;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& r = routines_[i];
        // Skips routines started or resumed earlier in this frame: one started in update takes its
        // first step there and its second in the next frame at the earliest.
        if (r.stopped || r.suspendedFrame >= frame) continue;
        auto& p = r.handle.promise();
        bool due = false;
        switch (p.wait) {
            case WaitKind::None:
            case WaitKind::NextFrame: due = true; break;
            case WaitKind::ScaledSeconds: due = now + kWaitEpsilon >= p.wakeTime; break;
            case WaitKind::Operation: due = p.operation->isDone(); break;
        }
        if (due) resumeRoutine(r);
    }
    bool anyStopped = false;
    for (auto& r : routines_) {
        if (!r.stopped) continue;
        anyStopped = true;
        if (r.handle) {
            r.handle.destroy();
            r.handle = nullptr;
        }
    }
    if (anyStopped) std::erase_if(routines_, [](const RoutineEntry& r) { return r.stopped; });
}

// ---------------------------------------------------------------- frame

void Engine::setTimeScale(float scale) {
    if (scale < 0) scale = 0;
    if (scale == time_.timeScale) return;
    time_.timeScale = scale;
    if (tracing()) trace("timescale", "-", fmt::format("{}", scale));
}

void Engine::addFrameService(FrameService& service) { services_.push_back(&service); }

void Engine::removeFrameService(FrameService& service) { std::erase(services_, &service); }

void Engine::runPendingStarts() {
    // Behaviours queued by a start hook are taken in the same pass. One switched off since it was
    // queued is dropped until becomeLive queues it again.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i];
        if (!b) continue;
        b->startQueued_ = false;
        if (!b->live_ || b->started_) continue;
        b->started_ = true;
        guarded(*b, "start", [&] { b->start(); });
    }
    pendingStarts_.clear();
}

void Engine::runFrameHook(const char* hook, void (Behaviour::*call)(), const std::vector<Behaviour*>& list) {
    // By index: a hook may add behaviours.
    for (size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        // A behaviour that goes live during update has to wait for the next runPendingStarts
        // before it gets frame hooks.
        if (b->live_ && b->started_) guarded(*b, hook, [&] { (b->*call)(); });
    }
}

void Engine::runFixedStep() {
    time_.inFixedStep = true;
    float frameDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    runFrameHook("fixedUpdate", &Behaviour::fixedUpdate, fixedUpdates_);
    if (physics_) physics_->simulate(time_.fixedDeltaTime);
    time_.fixedTime += time_.fixedDeltaTime;
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
}

void Engine::step(float realDeltaTime) {
    inFrame_ = true;
    log_.deliverQueued();
    if (realDeltaTime < 0) realDeltaTime = 0;
    ++time_.frameCount;
    time_.unscaledDeltaTime = realDeltaTime;
    // The cap keeps a long stall from causing a burst of fixed steps: with a maximum of 0.1 and
    // steps of 0.02, a stall of 5 seconds gives about 5 steps. unscaledTime still gets the full 5
    // seconds.
    time_.deltaTime = std::min(realDeltaTime * time_.timeScale, time_.maximumDeltaTime);
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDeltaTime;
    input_.advance(time_.deltaTime);

    for (FrameService* s : services_) s->poll();

    fixedAccumulator_ += time_.deltaTime;
    const double stepLength = time_.fixedDeltaTime;
    // The remainder carries over: with steps of 0.02, 0.005 left over plus a delta of 0.036 makes
    // 0.041, so two steps run and 0.001 stays. A step length of 0 would loop forever, hence the
    // first test.
    while (stepLength > 0 && fixedAccumulator_ + kWaitEpsilon >= stepLength) {
        fixedAccumulator_ -= stepLength;
        runFixedStep();
    }

    // Comes after the fixed steps, so a behaviour started here gets update in this frame but its
    // first fixedUpdate in a later one.
    runPendingStarts();
    runFrameHook("update", &Behaviour::update, updates_);
    runRoutines();
    runFrameHook("lateUpdate", &Behaviour::lateUpdate, lateUpdates_);
    if (presentation_) {
        auto drawGui = [](void* ctx) {
            auto& e = *static_cast<Engine*>(ctx);
            e.runFrameHook("onGUI", &Behaviour::onGUI, e.guis_);
        };
        presentation_->render(drawGui, this);
    }

    flushDestroys();
    if (pendingScene_) {
        int index = *pendingScene_;
        // Cleared before the load, so a request made by a hook during it is kept for the next
        // frame.
        pendingScene_.reset();
        performSceneLoad(index);
        flushDestroys();
    }
    input_.endFrame();
    inFrame_ = false;
}

void Engine::sendTriggerEnter(GameObject& target, Collider& other) {
    if (!target.activeInHierarchy_ || target.destroyPending_) return;
    forEachBehaviourOf(target, [&](Behaviour& b) {
        // Only awoken_ is required, so disabled behaviours hear triggers too.
        if (b.awoken_) guarded(b, "onTriggerEnter", [&] { b.onTriggerEnter(other); });
        return target.activeInHierarchy_;
    });
}

void Engine::trace(std::string_view kind, std::string_view subject, std::string_view value) {
    if (!traceSink_) return;
    // For example "1.500 90 scene Main 2": scaled time, frame, kind, subject, value.
    traceSink_(fmt::format("{:.3f} {} {} {} {}", time_.time, time_.frameCount, kind, subject, value));
}

// An exception's text may quote outside input (a reply's field, a file's line).
void Engine::reportException(Behaviour& b, const char* hook, const char* what) {
    log_.write(LogType::Exception, fitForLog(what),
               fmt::format("{}.{} (on {})", b.typeName(), hook, b.gameObject().path()));
}

}  // namespace engine
