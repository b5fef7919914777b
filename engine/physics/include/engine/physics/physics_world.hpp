#pragma once
// The physics world, on Bullet: rigid bodies, box and mesh colliders, wheel colliders, ray casts
// and trigger contacts. Make one per engine: it registers itself with the engine and takes in the
// physics components of the scene, those there already and those added later.
//
// Each physics step (simulate) brings Bullet up to date with the scene (objects switched on or
// off, colliders enabled, kinematic flags, moved static colliders, wheel inputs), runs one
// Bullet step, writes the dynamic bodies' poses to their transforms, then sends trigger enters.
// Cost: the world is told when components or objects are switched on or off and when colliders
// change, so a step or ray cast after none of that looks at nothing; a static collider or
// kinematic body whose transform (and parents) did not change costs one look at its change count.
//
// Trigger enters: when a collider starts to overlap a trigger (penetration, not just bounding
// boxes), each side gets one onTriggerEnter with the other collider: the collider's own object
// and, when that is another object, the object of its Rigidbody (so a body whose several colliders
// enter the same trigger hears one enter per collider). An overlap lasts until the two
// part, or one is switched off, disabled or destroyed; a later overlap is a new enter. Triggers
// meet colliders of bodies and triggers on bodies; two colliders without bodies never meet.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/systems.hpp"
#include "engine/physics/debug_lines.hpp"

namespace engine {

class Collider;
class Engine;
class Rigidbody;
class ShapeCollider;
class WheelCollider;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;  // its object gives the tag
};

class PhysicsWorld : public PhysicsSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld() override;

    // The world registered with `engine`; nullptr when there is none.
    static PhysicsWorld* of(const Engine& engine);

    void simulate(float step) override;

    // The closest solid collider along the ray, within maxDistance. Triggers are not hit, nor is
    // a convex collider (box, hull) that contains the origin. Colliders added, switched on or
    // off since the last step count already; bodies are where the last step left them. The answer
    // is Bullet's ray test's, bit for bit; a short ray costs a few grid cells' colliders and
    // triangles, a long one Bullet's walk of its trees, and either a look at the scene only when
    // something was switched or changed. The same ray again before the next step or change costs a
    // lookup.
    bool raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit) const;

    Vector3 gravity() const;
    void setGravity(Vector3 gravity);

    DebugLines& debugLines() { return debugLines_; }
    const DebugLines& debugLines() const { return debugLines_; }

private:
    friend class Rigidbody;
    friend class ShapeCollider;
    friend class WheelCollider;
    struct Impl;

    void add(Rigidbody& body);
    void add(ShapeCollider& collider);
    void add(WheelCollider& wheel);
    void remove(Rigidbody& body);
    void remove(ShapeCollider& collider);
    void remove(WheelCollider& wheel);
    // A collider or wheel was switched on or off, or its trigger flag or shape changed.
    void componentChanged();
    void sendTriggerEnters();

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    DebugLines debugLines_;
};

// Shorthands for components: a ray cast in the engine's physics world (false without one), and
// a debug line in this frame (nothing without one).
[[nodiscard]] bool raycast(const Engine& engine, Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit);
void drawDebugLine(const Engine& engine, Vector3 start, Vector3 end, Color color);

}  // namespace engine
