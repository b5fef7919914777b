/*
 * Keeps a Bullet world in step with the scene's bodies, colliders and wheels, and answers ray
 * casts against it. Components register through add(), which makes records in Impl and marks the
 * structure changed; the Bullet side catches up in refreshIfNeeded(), run at the start of a step
 * and before each public ray cast. A step then pushes transforms and settings into Bullet,
 * simulates, writes poses and wheel readings back, and sends trigger events last. Dirty flags and
 * change counts let unchanged objects be skipped, and the epoch counter drops remembered ray
 * answers whenever the world may have changed.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "bullet_math.hpp"
#include "engine/core/engine.hpp"
#include "ray_query.hpp"
#include "trigger_tracker.hpp"
#include "world_records.hpp"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kTeleportDistance = 1e-4f;
// Compared with 1 - |dot|, where dot is the cosine of half the angle between the rotations. 1e-5
// therefore allows a half angle of about 0.0045 radians, a turn of about half a degree.
constexpr float kTeleportTurn = 1e-5f;
constexpr float kTwoPi = 2 * kPi;

bool moved(Vector3 p, Quaternion q, Vector3 p0, Quaternion q0) {
    if ((p - p0).sqrMagnitude() > kTeleportDistance * kTeleportDistance) return true;
    // q and -q are the same rotation, so the sign of the dot product is dropped; otherwise a mere
    // sign flip would count as a large turn.
    float dot = std::fabs(q.x * q0.x + q.y * q0.y + q.z * q0.z + q.w * q0.w);
    return 1 - dot > kTeleportTurn;
}

// Multiplied on the right of a pose, this shifts the origin along the pose's own axes. That is how
// setBodyPose() goes from the transform's origin to the centre of mass, and writeBack() back with
// the negated offset.
btTransform offsetBy(Vector3 local) { return btTransform(btQuaternion::getIdentity(), toBullet(local)); }

}  // namespace

// Bullet's default filter wants each side's mask to hold the other's group, so the table must stay
// symmetric: a pair added to one case has to be added to the other. Static, static trigger and
// kinematic objects do not meet their own kind, and static colliders do not meet kinematic bodies.
int physics_detail::collisionMask(int group) {
    switch (group) {
        case kStaticGroup: return kDynamicGroup | kBodyTriggerGroup;
        case kStaticTriggerGroup: return kDynamicGroup | kKinematicGroup | kBodyTriggerGroup;
        case kKinematicGroup: return kStaticTriggerGroup | kDynamicGroup | kBodyTriggerGroup;
        case kDynamicGroup:
        case kBodyTriggerGroup:
            return kStaticGroup | kStaticTriggerGroup | kDynamicGroup | kKinematicGroup | kBodyTriggerGroup;
        default: return 0;
    }
}

// Turns what Bullet reports back into a record. For a body, childIndex picks the child of its
// compound, whose user pointer place() set; an index outside the compound gives null. For a
// standalone collider the index is ignored.
ColliderEntry* physics_detail::colliderAt(const btCollisionObject* object, int childIndex) {
    switch (static_cast<RecordKind>(object->getUserIndex())) {
        case RecordKind::Collider: return static_cast<ColliderEntry*>(object->getUserPointer());
        case RecordKind::Body: {
            auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
            if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
            return static_cast<ColliderEntry*>(compound->getChildShape(childIndex)->getUserPointer());
        }
    }
    return nullptr;
}

struct PhysicsWorld::Impl {
    struct Placement {
        ColliderEntry::Placement kind = ColliderEntry::Placement::None;
        BodyEntry* body = nullptr;
    };

    // Bullet's pools of contact manifolds and pair algorithms, sized for a race (four cars among
    // the walls use under 20 and 50): the defaults of 4096 each are written through, about 4 MB,
    // for every world made. Past its pool, Bullet allocates on its own.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
        return info;
    }
    // The world keeps pointers to the four objects before it, so they must be declared first and
    // outlive it. The registries come later and are destroyed earlier, which is why ~Impl() takes
    // their objects out of the world by hand.
    btDefaultCollisionConfiguration configuration{poolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // Every ray cast of the world goes through here; it is told of what moves the broadphase.
    SolidRays rays{world};

    // Each entry keeps its own position in its registry in `where`, set right after it is added,
    // so removal needs no search.
    Registry<BodyEntry> bodies;
    Registry<ColliderEntry> colliders;
    Registry<WheelEntry> wheels;
    // Ids grow with registration and are not reused, so sorting by id restores registration order
    // after the swap-and-pop lists have shuffled it.
    int nextColliderId = 1;
    int nextWheelId = 1;
    bool structureChanged = true;
    // What can make the records differ from the scene besides the structure: a collider or wheel
    // switched on or off or given a new trigger flag or shape, and objects switched on or off.
    // Until one of them happens, the records are known to be up to date and nothing is scanned.
    const Engine& engine;
    bool componentsChanged = true;
    std::uint64_t activationsSeen = 0;
    TriggerTracker triggers;
    std::vector<TriggerTracker::Pair> entered;
    // The standalone colliders in no order, with the transforms they follow and the change count
    // their poses were worked out at: what each step looks through for moved ones.
    struct Follower {
        ColliderEntry* entry;
        const Transform* transform;
        // The transform's change count when the pose was last worked out; it means nothing while
        // `posed` is false.
        std::uint64_t poseAt;
        bool posed;
    };
    // Those without a body watch their transforms: unless a watched transform changed, or one
    // was added, they need no look. Triggers moving with a body are looked at every step.
    std::vector<Follower> followers;
    std::vector<Follower> bodyFollowers;
    std::uint64_t watchedSeen = 0;
    bool followersAdded = true;
    std::vector<Follower>& followerList(const ColliderEntry& c) { return c.followsBody ? bodyFollowers : followers; }
    std::vector<ColliderEntry*> toFollow;  // followTransforms' list, kept for its capacity
    // The public ray casts' answers since the world last changed (each step and each refresh
    // changes it, as does anything switched on or off): the same ray cast again before then, as
    // in a frame without a step, gets the answer it got.
    struct RememberedRay {
        btVector3 from;
        btVector3 to;
        // The world's epoch starts at 1 and grows, so a slot with 0 is an empty one and cannot
        // match.
        std::uint64_t epoch = 0;
        bool hit = false;
        RayResult result;
    };
    // One ray per slot: a ray that lands on another's slot replaces it, which costs a new cast
    // later but cannot give a wrong answer, since the whole ray is compared.
    std::array<RememberedRay, 64> remembered{};
    std::uint64_t epoch = 1;

    static size_t slotOf(const btVector3& from, const btVector3& to) {
        std::uint32_t h = 2166136261u;
        for (btScalar v : {from.x(), from.y(), from.z(), to.x(), to.y(), to.z()})
            h = (h ^ std::bit_cast<std::uint32_t>(v)) * 16777619u;
        // The low six bits of the product depend on just the low bits of the coordinates, so bits
        // 15 to 20 are folded into them before the remainder picks one of the 64 slots.
        return (h ^ (h >> 15)) % 64;
    }
    // Stricter than ==: 0 and -0 differ here, while a NaN matches the same NaN. A remembered
    // answer is given out for exactly the same input and no other.
    static bool sameBits(const btVector3& a, const btVector3& b) {
        return std::bit_cast<std::uint32_t>(a.x()) == std::bit_cast<std::uint32_t>(b.x()) &&
               std::bit_cast<std::uint32_t>(a.y()) == std::bit_cast<std::uint32_t>(b.y()) &&
               std::bit_cast<std::uint32_t>(a.z()) == std::bit_cast<std::uint32_t>(b.z());
    }
    // The caller must have run refreshIfNeeded() first: it raises the epoch after a change, so a
    // slot whose result points to a removed collider is not matched. Misses are remembered too,
    // and `out` means something just when the return value is true.
    bool castRemembered(const btVector3& from, const btVector3& to, RayResult& out) {
        RememberedRay& slot = remembered[slotOf(from, to)];
        if (slot.epoch == epoch && sameBits(slot.from, from) && sameBits(slot.to, to)) {
            out = slot.result;
            return slot.hit;
        }
        slot.hit = rays.cast(from, to, nullptr, slot.result);
        slot.from = from;
        slot.to = to;
        slot.epoch = epoch;
        out = slot.result;
        return slot.hit;
    }

    explicit Impl(const Engine& e) : engine(e) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Static colliders sleep; their boxes are updated when they move.
        world.setForceUpdateAllAabbs(false);
        // The last argument asks for the callback before each internal step rather than after it;
        // `this` becomes the world user info that beforeStep() reads back.
        world.setInternalTickCallback(&Impl::beforeStep, this, true);
    }

    // The wheels push before Bullet integrates, not after as Bullet's actions do: so a car at
    // rest on its springs reads a velocity of zero, not the spring's impulse against gravity.
    static void beforeStep(btDynamicsWorld* world, btScalar step) {
        auto* self = static_cast<Impl*>(world->getWorldUserInfo());
        for (auto& b : self->bodies)
            if (b->inWorld && b->vehicle) b->vehicle->updateAction(world, step);
    }

    // ---- structure: which Bullet objects exist and who belongs to whom

    static BodyEntry* entryOf(const Rigidbody* body) { return body ? body->link_.entry : nullptr; }

    // A body's lists of its colliders and wheels, kept in O(1) per change (swap and pop).
    template <class Entry>
    static void setBody(Entry& e, std::vector<Entry*> BodyEntry::*list, BodyEntry* body) {
        // With the same body there is nothing to move, and the entry keeps its place in the list.
        if (e.body == body) return;
        if (e.body) {
            std::vector<Entry*>& from = e.body->*list;
            // The last entry takes the freed place and learns its new index: taking A out of [A,
            // B, C] leaves [C, B] with C at 0. If the entry is itself the last, the two
            // assignments change nothing and the pop removes it.
            Entry* last = from.back();
            from[e.bodyIndex] = last;
            last->bodyIndex = e.bodyIndex;
            from.pop_back();
        }
        e.body = body;
        if (body) {
            // Read before the push, so the size is the index the entry is about to get.
            e.bodyIndex = (body->*list).size();
            (body->*list).push_back(&e);
        }
    }
    static void setBody(ColliderEntry& c, BodyEntry* body) { setBody(c, &BodyEntry::colliders, body); }
    static void setBody(WheelEntry& w, BodyEntry* body) { setBody(w, &BodyEntry::attachedWheels, body); }

    // In registration order, as the registries hold them.
    template <class Entry>
    static std::vector<Entry*> byId(std::vector<Entry*> entries) {
        // The list is a copy, so callers may change the body's own list while they go through the
        // result, as forget() does.
        std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->id < b->id; });
        return entries;
    }

    static bool wheelLive(const WheelEntry& w) {
        return w.wheel->enabled() && w.wheel->gameObject().activeInHierarchy();
    }

    // Whether Bullet's copy of a collider's own settings is up to date: whether it is live and,
    // while it is, its trigger flag and shape revision. A collider property that changes what
    // Bullet holds is compared here; place() takes its copy.
    static bool colliderCurrent(const ColliderEntry& c) {
        const bool live = c.isLive();
        // While a collider is off, changes to its trigger flag or shape are ignored; they are
        // picked up when it comes on, because place() reads everything afresh.
        if (live != c.live) return false;
        return !live || (c.collider->isTrigger() == c.trigger && c.collider->revision_ == c.revision);
    }

    // Brings the records up to date with the scene when they may differ from it.
    void refreshIfNeeded() {
        const std::uint64_t activations = engine.activationChanges();
        if (!structureChanged && !componentsChanged && activations == activationsSeen) return;
        // Raised even if the scan below finds no difference: that costs some remembered rays,
        // while a missed raise would hand out stale hits.
        ++epoch;
        if (needsRefresh()) refresh();
        componentsChanged = false;
        activationsSeen = activations;
    }

    // Looks for a first difference without changing anything. It compares the state each record
    // last copied with the scene, so several flips that cancel out cause no rebuild.
    bool needsRefresh() const {
        if (structureChanged) return true;
        for (const auto& b : bodies)
            if (b->rigidbody->gameObject().activeInHierarchy() != b->inWorld) return true;
        for (const auto& c : colliders)
            if (!colliderCurrent(*c)) return true;
        for (const auto& w : wheels)
            if (wheelLive(*w) != w->live) return true;
        return false;
    }

    // Bodies come first, then colliders and wheels, which just mark their bodies dirty; the
    // rebuilds come last. A body that gains five colliders in one refresh thus has its compound
    // built once, with all placements settled.
    void refresh() {
        for (auto& b : bodies) {
            bool live = b->rigidbody->gameObject().activeInHierarchy();
            if (live && !b->inWorld) addBody(*b);
            else if (!live && b->inWorld) removeBody(*b);
        }
        for (auto& c : colliders) {
            Placement want = desiredPlacement(*c);
            // The body is compared as well as the kind, so a collider that moves from one body to
            // another is placed again even though its own settings are unchanged.
            if (want.kind == c->placement && want.body == c->body && colliderCurrent(*c)) continue;
            // Must come before place(): it needs the old body and the old follower list, which
            // place() overwrites.
            unplace(*c);
            place(*c, want);
        }
        for (auto& w : wheels) {
            bool live = wheelLive(*w);
            BodyEntry* want = live ? entryOf(w->wheel->attachedRigidbody()) : nullptr;
            if (live == w->live && want == w->body) continue;
            // Both the body that loses the wheel and the one that gains it need a new vehicle, as
            // wheels are matched to tyres by index.
            if (w->body) w->body->wheelsDirty = true;
            if (want) want->wheelsDirty = true;
            w->live = live;
            setBody(*w, want);
            // Readings from the former body would otherwise stay visible until the next
            // write-back.
            w->wheel->rpm_ = 0;
            w->wheel->grounded_ = false;
        }
        for (auto& b : bodies) {
            if (b->compoundDirty) rebuildCompound(*b);
            if (b->wheelsDirty) rebuildVehicle(*b);
        }
        structureChanged = false;
    }

    // A solid collider under a body becomes part of its compound. A trigger under a body stays a
    // separate object but still names the body, so that it follows it and its events reach it. A
    // collider that is off gets no placement and no body.
    Placement desiredPlacement(const ColliderEntry& c) const {
        if (!c.isLive()) return {};
        BodyEntry* body = entryOf(c.collider->attachedRigidbody());
        bool member = body && !c.collider->isTrigger();
        return {member ? ColliderEntry::Placement::Member : ColliderEntry::Placement::Standalone, body};
    }

    // The world pose of a collider's shape.
    static btTransform shapePose(const ColliderEntry& c) {
        // Scale is left out of the pose: place() builds the shape itself for the transform's
        // scale, so a change of scale needs a new shape, not just a new pose.
        const Transform& t = c.collider->transform();
        return makeTransform(t.rotation(), t.position() + t.rotation() * c.shape.offset);
    }

    // Expects a collider that is not placed. The settings are copied before any early return, so
    // colliderCurrent() holds afterwards even when nothing was put into Bullet.
    void place(ColliderEntry& c, Placement want) {
        c.live = c.isLive();
        c.trigger = c.collider->isTrigger();
        c.revision = c.collider->revision_;
        setBody(c, want.body);
        c.placement = ColliderEntry::Placement::None;
        if (want.kind == ColliderEntry::Placement::None) return;
        bool member = want.kind == ColliderEntry::Placement::Member;
        // When no shape can be built the placement stays None. The next refresh() tries again, but
        // the failure alone does not call for one.
        if (!buildShape(*c.collider, Vector3::abs(c.collider->transform().lossyScale()), member, c.shape)) return;
        c.shape.shape->setUserPointer(&c);
        c.placement = want.kind;
        if (member) {
            // The shape enters the compound later, in rebuildCompound(), which also works out the
            // mass and pose that depend on it.
            c.body->compoundDirty = true;
            return;
        }
        if (!c.object) {
            c.object = std::make_unique<btCollisionObject>();
            c.object->setUserPointer(&c);
            c.object->setUserIndex(static_cast<int>(RecordKind::Collider));
        }
        // Stored rather than derived from the body later, so that unplace() looks in the list the
        // collider was really put in.
        c.followsBody = c.body != nullptr;
        if (!c.followsBody) {
            c.collider->transform().watch();
            followersAdded = true;
        }
        std::vector<Follower>& list = followerList(c);
        c.followerIndex = list.size();
        // Added without a valid pose count, so the next followTransforms() checks it once, in case
        // the transform moves between now and then.
        list.push_back({&c, &c.collider->transform(), 0, false});
        c.object->setCollisionShape(c.shape.shape.get());
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c.object->setCollisionFlags(flags);
        c.pose = shapePose(c);
        c.object->setWorldTransform(c.pose);
        // A solid collider that gets here has no body, since solid ones with a body are members of
        // its compound. For triggers the body decides between the two trigger groups.
        int group = !c.trigger ? kStaticGroup : c.body ? kBodyTriggerGroup : kStaticTriggerGroup;
        world.addCollisionObject(c.object.get(), group, collisionMask(group));
        if (group == kStaticGroup) rays.objectsChanged();
        // Colliders without bodies sleep (Bullet then leaves their bounding boxes to us); a
        // trigger on a body must stay awake to meet them.
        c.object->forceActivationState(group == kBodyTriggerGroup ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }

    void unplace(ColliderEntry& c) {
        if (c.placement == ColliderEntry::Placement::Standalone) {
            world.removeCollisionObject(c.object.get());
            rays.objectsChanged();
            std::vector<Follower>& list = followerList(c);
            // Swap and pop, as in setBody(): the moved follower's entry must learn its new index,
            // or its own removal would later take out the wrong one.
            list[c.followerIndex] = list.back();
            list[c.followerIndex].entry->followerIndex = c.followerIndex;
            list.pop_back();
        } else if (c.placement == ColliderEntry::Placement::Member) {
            // Done at once rather than at the rebuild: the compound holds a plain pointer to the
            // shape, which place() may replace before then. If the shape was not yet added, Bullet
            // finds nothing to remove.
            c.body->compound->removeChildShape(c.shape.shape.get());
            c.body->compoundDirty = true;
        }
        c.placement = ColliderEntry::Placement::None;
    }

    // ---- bodies

    void setMotionType(BodyEntry& b) {
        b.kinematic = b.rigidbody->isKinematic();
        // Makes prepareBodies() put a kinematic body where its transform is, even if the transform
        // has not changed.
        b.posed = false;
        int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setCollisionFlags(flags);
        // Must follow the update of b.kinematic, which decides whether Bullet is given the real
        // mass or zero.
        applyMass(b);
        if (b.kinematic) {
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
        }
    }

    // A kinematic body has no mass for Bullet: nothing pushes it.
    void applyMass(BodyEntry& b) {
        // The record keeps the Rigidbody's own mass even when Bullet is given zero, so
        // prepareBodies() compares like with like.
        b.mass = b.rigidbody->mass();
        float mass = b.kinematic ? 0 : b.mass;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
            else inertia.setValue(mass / 6, mass / 6, mass / 6);
        }
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
    }

    // Expects setMotionType() to have run: the group comes from b.kinematic, and on insertion
    // Bullet gives the world's gravity just to bodies that are neither static nor kinematic.
    void insertBody(BodyEntry& b) {
        int group = b.kinematic ? kKinematicGroup : kDynamicGroup;
        world.addRigidBody(b.body.get(), group, collisionMask(group));
        rays.objectsChanged();
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    }

    void addBody(BodyEntry& b) {
        b.inWorld = true;
        // The transform may have moved while the body was out, so the next prepareBodies() takes
        // its pose without comparing it with the last one written.
        b.poseWritten = false;
        b.compoundDirty = true;
        setMotionType(b);
        insertBody(b);
    }

    void removeBody(BodyEntry& b) {
        world.removeRigidBody(b.body.get());
        rays.objectsChanged();
        b.inWorld = false;
    }

    // Bullet fixes the group and mask when a body is inserted, so a change between kinematic and
    // dynamic takes it out and puts it back. Turning kinematic also drops its velocity.
    void changeMotionType(BodyEntry& b) {
        world.removeRigidBody(b.body.get());
        rays.objectsChanged();
        setMotionType(b);
        insertBody(b);
    }

    // Bullet's body frame sits at the centre of mass.
    void setBodyPose(BodyEntry& b, Vector3 position, Quaternion rotation) {
        // With the transform at the origin, unrotated, and a centre of mass of (0, -0.5, 0),
        // Bullet's body sits at (0, -0.5, 0).
        btTransform pose = makeTransform(rotation, position) * offsetBy(b.centerOfMass);
        b.body->setWorldTransform(pose);
        // Bullet works out a kinematic body's velocity from the gap between these two poses.
        // Setting both makes the body jump to its place instead of seeming to race there within
        // one step.
        b.body->setInterpolationWorldTransform(pose);
    }

    void rebuildCompound(BodyEntry& b) {
        btCompoundShape& compound = *b.compound;
        while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
        const Transform& t = b.rigidbody->transform();
        b.centerOfMass = b.rigidbody->centerOfMass();
        // Takes a world pose into the body's frame and then measures it from the centre of mass. A
        // shape at (1, 0, 0) in the body, with the centre at (0, -0.5, 0), becomes a child at (1,
        // 0.5, 0).
        const btTransform toChildFrame = offsetBy(-b.centerOfMass) * worldPose(t).inverse();
        // Registration order makes child indices, and with them contacts, independent of the order
        // in which the body's list was shuffled.
        for (ColliderEntry* c : byId(b.colliders))
            if (c->placement == ColliderEntry::Placement::Member)
                compound.addChildShape(toChildFrame * shapePose(*c), c->shape.shape.get());
        // After the children, because the inertia is computed from them; the pose follows because
        // the centre of mass may have moved.
        applyMass(b);
        setBodyPose(b, t.position(), t.rotation());
        b.posed = false;
        b.compoundDirty = false;
    }

    void rebuildVehicle(BodyEntry& b) {
        // Tyre i of the vehicle stands for b.wheels[i], so both are made anew together. A body
        // left without live wheels has no vehicle, which the step's loops check for.
        b.vehicle.reset();
        b.wheels.clear();
        for (WheelEntry* w : byId(b.attachedWheels))
            if (w->live) b.wheels.push_back(w);
        b.wheelsDirty = false;
        if (b.wheels.empty()) return;
        // Kept across rebuilds: it refers to the world's rays and the body, neither of which a new
        // vehicle changes.
        if (!b.raycaster) b.raycaster = std::make_unique<WheelRaycaster>(rays, *b.body);
        b.vehicle = std::make_unique<CarVehicle>(*b.body, *b.raycaster);
        // The tyres get their real settings from prepareWheels(), which simulate() runs before
        // Bullet steps.
        for (size_t i = 0; i < b.wheels.size(); ++i) b.vehicle->addTyre();
    }

    // ---- the step

    void prepareBodies(float step) {
        for (auto& entry : bodies) {
            BodyEntry& b = *entry;
            if (!b.inWorld) continue;
            Rigidbody& rb = *b.rigidbody;
            if (rb.isKinematic() != b.kinematic) changeMotionType(b);
            // A new centre of mass shifts every child, so the compound is rebuilt; that applies
            // the mass too, hence the else.
            if (rb.centerOfMass() != b.centerOfMass) rebuildCompound(b);
            else if (rb.mass() != b.mass) applyMass(b);
            const Transform& t = rb.transform();
            if (b.kinematic) {
                // Bullet leaves a kinematic body where it was put: put again when its transform changed.
                if (!b.posed || t.changeCount() != b.posedAt) {
                    setBodyPose(b, t.position(), t.rotation());
                    b.posed = true;
                    b.posedAt = t.changeCount();
                }
                b.body->setLinearVelocity(btVector3(0, 0, 0));
                b.body->setAngularVelocity(btVector3(0, 0, 0));
                continue;
            }
            // A transform that did not change since the write-back holds the pose written.
            if (!b.poseWritten || t.changeCount() != b.writtenAt) {
                Vector3 position = t.position();
                Quaternion rotation = t.rotation();
                // A raised change count need not mean a real move. Below the thresholds Bullet
                // keeps its own pose, so a tiny difference is not fed back into the simulation.
                if (!b.poseWritten || moved(position, rotation, b.writtenPosition, b.writtenRotation))
                    setBodyPose(b, position, rotation);
            }
            // Dividing rather than multiplying by 1 - drag * step means that no positive drag,
            // however large, can reverse the motion. A drag of 2 over a step of 0.02 divides the
            // velocity by 1.04.
            b.body->setLinearVelocity(b.body->getLinearVelocity() / (1 + rb.drag() * step));
            b.body->setAngularVelocity(b.body->getAngularVelocity() / (1 + rb.angularDrag() * step));
        }
    }

    // Static colliders and triggers go where their transforms are. Those whose transforms (and
    // parents) did not change since their poses were worked out cost one look, or none while no
    // watched transform changed; the others are brought up to date in registration order.
    void followTransforms() {
        // Entries are gathered first and handled afterwards, because unplace() and place() below
        // reorder the very lists being looked through.
        toFollow.clear();
        auto look = [&](const std::vector<Follower>& list) {
            for (const Follower& f : list)
                if (!f.posed || f.poseAt != f.transform->changeCount()) toFollow.push_back(f.entry);
        };
        look(bodyFollowers);
        const std::uint64_t watched = Transform::watchedChanges();
        if (followersAdded || watched != watchedSeen) {
            look(followers);
            watchedSeen = watched;
            followersAdded = false;
        }
        if (toFollow.empty()) return;
        std::sort(toFollow.begin(), toFollow.end(),
                  [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
        for (ColliderEntry* entry : toFollow) {
            ColliderEntry& c = *entry;
            // A shape is built for one scale, so a new scale replaces it. place() adds a fresh
            // follower that has no pose count yet, so it is looked at again next step.
            if (Vector3::abs(c.collider->transform().lossyScale()) != c.shape.scale) {
                unplace(c);
                place(c, {ColliderEntry::Placement::Standalone, c.body});
                continue;
            }
            Follower& f = followerList(c)[c.followerIndex];
            // Recorded before the poses are compared: a transform that was touched but ended up in
            // the same place is then not looked at again.
            f.poseAt = f.transform->changeCount();
            f.posed = true;
            btTransform pose = shapePose(c);
            if (pose == c.pose) continue;
            c.pose = pose;
            c.object->setWorldTransform(pose);
            // The world does not update the boxes of sleeping objects by itself, so without this
            // call the broadphase would go on finding the collider at its old place.
            world.updateSingleAabb(c.object.get());
            if (!c.trigger) rays.objectsChanged();
        }
    }

    void prepareWheels() {
        for (auto& entry : bodies) {
            BodyEntry& b = *entry;
            if (!b.inWorld || b.kinematic || !b.vehicle) continue;
            const Transform& t = b.rigidbody->transform();
            const Quaternion toBody = t.rotation().inverse();
            const Vector3 origin = t.position();
            const btScalar mass = b.mass;
            for (size_t i = 0; i < b.wheels.size(); ++i) {
                const WheelCollider& wc = *b.wheels[i]->wheel;
                const Transform& wt = wc.transform();
                btWheelInfo& info = b.vehicle->getWheelInfo(static_cast<int>(i));
                const Quaternion wheelInBody = toBody * wt.rotation();
                // Bullet's chassis frame starts at the centre of mass, not at the transform's
                // origin, so the offset is taken off here as in rebuildCompound().
                info.m_chassisConnectionPointCS =
                    toBullet(toBody * (wt.transformPoint(wc.center) - origin) - b.centerOfMass);
                info.m_wheelDirectionCS = toBullet(wheelInBody * -Vector3::up());
                info.m_wheelAxleCS = toBullet(wheelInBody * -Vector3::right());
                info.m_suspensionRestLength1 = wc.suspensionDistance;
                // Bullet wants the travel in centimetres: 0.2 becomes 20.
                info.m_maxSuspensionTravelCm = wc.suspensionDistance * 100;
                info.m_wheelsRadius = wc.radius;
                // Bullet's vehicle takes stiffness and damping per unit of mass and multiplies the
                // chassis mass back in. A spring of 35000 on a mass of 1400 is passed as 25.
                info.m_suspensionStiffness = wc.spring / mass;
                info.m_wheelsDampingCompression = info.m_wheelsDampingRelaxation = wc.damper / mass;
                // Torque over radius is the force at the ground: 300 on a radius of 0.3 gives
                // 1000. The brake is converted likewise, with a negative torque counted as none.
                info.m_engineForce = wc.motorTorque / wc.radius;
                info.m_brake = std::max(0.0f, wc.brakeTorque) / wc.radius;
                info.m_steering = wc.steerAngle * kDegToRad;
                CarVehicle::Tyre& tyre = b.vehicle->tyre(static_cast<int>(i));
                tyre.forwardCS = toBullet(wheelInBody * Vector3::forward());
                tyre.forwardFriction = wc.forwardFriction;
                tyre.sidewaysFriction = wc.sidewaysFriction;
            }
        }
    }

    void writeBack(float step) {
        for (auto& entry : bodies) {
            BodyEntry& b = *entry;
            if (!b.inWorld) continue;
            if (!b.kinematic) {
                btTransform pose = b.body->getWorldTransform() * offsetBy(-b.centerOfMass);
                Transform& t = b.rigidbody->transform();
                t.setPosition(fromBullet(pose.getOrigin()));
                t.setRotation(fromBullet(pose.getRotation()));
                // Read back from the transform rather than copied from the pose, so that the next
                // comparison in prepareBodies() is with what the transform itself returns,
                // rounding included.
                b.writtenPosition = t.position();
                b.writtenRotation = t.rotation();
                // Taken after both setters, so that this write does not look like a move made by
                // the scene.
                b.writtenAt = t.changeCount();
                b.poseWritten = true;
            }
            if (!b.vehicle) continue;
            for (size_t i = 0; i < b.wheels.size(); ++i) {
                const btWheelInfo& info = b.vehicle->getWheelInfo(static_cast<int>(i));
                WheelCollider& wc = *b.wheels[i]->wheel;
                // Bullet's spin per step, with its damping undone: rolling speed / radius.
                wc.rpm_ = info.m_deltaRotation / (CarVehicle::kSpinKeep * step) * 60 / kTwoPi;
                wc.grounded_ = info.m_raycastInfo.m_isInContact;
            }
        }
    }

    // ---- unlinking

    void forget(BodyEntry& b) {
        // Leaves the colliders unplaced and without a body, and the wheels not live. The flag set
        // at the end makes the next refresh() place them again, perhaps under another body.
        if (b.inWorld) removeBody(b);
        for (ColliderEntry* c : byId(b.colliders)) {
            // Before the body is cleared, because taking a member out needs its compound.
            unplace(*c);
            setBody(*c, nullptr);
        }
        for (WheelEntry* w : byId(b.attachedWheels)) {
            setBody(*w, nullptr);
            w->live = false;
        }
        structureChanged = true;
    }

    // Colliders go first, while the bodies' compounds they are removed from still exist. Resetting
    // the links leaves no component pointing at a record about to be destroyed.
    ~Impl() {
        for (auto& c : colliders) {
            unplace(*c);
            c->collider->link_.reset();
        }
        for (auto& b : bodies) {
            if (b->inWorld) removeBody(*b);
            b->rigidbody->link_.reset();
        }
        for (auto& w : wheels) w->wheel->link_.reset();
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(engine)) {
    engine_.setPhysics(this);
    // Components that existed before the world are registered here, as they had no world to
    // register with.
    engine_.forEachObject([this](GameObject& object) {
        for (const auto& component : object.components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(component.get())) add(*rb);
            else if (auto* collider = dynamic_cast<ShapeCollider*>(component.get())) add(*collider);
            else if (auto* wheel = dynamic_cast<WheelCollider*>(component.get())) add(*wheel);
        }
    });
}

PhysicsWorld::~PhysicsWorld() {
    // Another world may have taken over as the engine's physics since; that one is left in place.
    if (engine_.physics() == this) engine_.setPhysics(nullptr);
}

PhysicsWorld* PhysicsWorld::of(const Engine& engine) { return dynamic_cast<PhysicsWorld*>(engine.physics()); }

void PhysicsWorld::add(Rigidbody& rb) {
    auto entry = std::make_unique<BodyEntry>();
    entry->rigidbody = &rb;
    // The compound goes without Bullet's tree over its children, which would need upkeep at every
    // rebuild.
    entry->compound = std::make_unique<btCompoundShape>(false);
    // The null is the motion state: poses are set and read directly. Inertia is left out because
    // applyMass() sets it once the shapes are known.
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, entry->compound.get());
    entry->body = std::make_unique<btRigidBody>(info);
    entry->body->setUserPointer(entry.get());
    entry->body->setUserIndex(static_cast<int>(RecordKind::Body));
    entry->body->setLinearVelocity(toBullet(rb.velocity_));
    entry->body->setAngularVelocity(toBullet(rb.angularVelocity_));
    rb.link_.world = this;
    rb.link_.entry = entry.get();
    impl_->bodies.push_back(std::move(entry));
    impl_->bodies.back()->where = std::prev(impl_->bodies.end());
    // Nothing enters the Bullet world yet; the next refresh does that, so many components added
    // together cost one pass.
    impl_->structureChanged = true;
}

void PhysicsWorld::add(ShapeCollider& collider) {
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &collider;
    entry->id = impl_->nextColliderId++;
    collider.link_.world = this;
    collider.link_.entry = entry.get();
    impl_->colliders.push_back(std::move(entry));
    impl_->colliders.back()->where = std::prev(impl_->colliders.end());
    impl_->structureChanged = true;
}

void PhysicsWorld::add(WheelCollider& wheel) {
    auto entry = std::make_unique<WheelEntry>();
    entry->wheel = &wheel;
    entry->id = impl_->nextWheelId++;
    wheel.link_.world = this;
    wheel.link_.entry = entry.get();
    impl_->wheels.push_back(std::move(entry));
    impl_->wheels.back()->where = std::prev(impl_->wheels.end());
    impl_->structureChanged = true;
}

void PhysicsWorld::remove(Rigidbody& rb) {
    BodyEntry* entry = rb.link_.entry;
    // Detaches colliders and wheels while the record is still there; erasing first would leave
    // them pointing at a destroyed body.
    impl_->forget(*entry);
    impl_->bodies.erase(entry->where);
    rb.link_.reset();
}

void PhysicsWorld::remove(ShapeCollider& collider) {
    ColliderEntry* entry = collider.link_.entry;
    // Must precede setBody(): a member is taken out of the compound of the body it still names.
    impl_->unplace(*entry);
    Impl::setBody(*entry, nullptr);
    impl_->colliders.erase(entry->where);
    impl_->structureChanged = true;
    collider.link_.reset();
}

void PhysicsWorld::remove(WheelCollider& wheel) {
    WheelEntry* entry = wheel.link_.entry;
    // Kept aside because setBody() clears it, while the rebuild below needs it. That rebuild reads
    // the body's wheel list, so the wheel has to leave the list first.
    BodyEntry* body = entry->body;
    Impl::setBody(*entry, nullptr);
    impl_->wheels.erase(entry->where);
    // The vehicle must not keep the wheel until the next step.
    if (body) impl_->rebuildVehicle(*body);
    impl_->structureChanged = true;
    wheel.link_.reset();
}

void PhysicsWorld::componentChanged() { impl_->componentsChanged = true; }

// The order matters: records first, then bodies, then the colliders and wheels placed relative to
// them, then the step itself. Results are written back before the trigger events, so handlers see
// the new poses.
void PhysicsWorld::simulate(float step) {
    Impl& w = *impl_;
    ++w.epoch;
    w.refreshIfNeeded();
    w.prepareBodies(step);
    w.followTransforms();
    w.prepareWheels();
    // With zero substeps allowed, Bullet makes one step of exactly this length instead of saving
    // up time for fixed steps.
    w.world.stepSimulation(step, 0, step);
    w.rays.bodiesMoved();
    w.writeBack(step);
    w.triggers.update(w.dispatcher, w.entered);
    // Raised again so that a ray cast by a trigger handler cannot get an answer remembered from
    // before the bodies moved.
    ++w.epoch;
    sendTriggerEnters();
}

void PhysicsWorld::sendTriggerEnters() {
    auto notify = [this](const ColliderEntry& side, const ColliderEntry& other) {
        // Checked for each message, because a handler called just before may have switched either
        // side off.
        if (!side.isLive() || !other.isLive()) return;
        GameObject& object = side.collider->gameObject();
        engine_.sendTriggerEnter(object, *other.collider);
        if (!side.body) return;
        GameObject& bodyObject = side.body->rigidbody->gameObject();
        // A collider on a child object reports to its own object and then to the body's; when they
        // are the same object, it is told once.
        if (&bodyObject != &object) engine_.sendTriggerEnter(bodyObject, *other.collider);
    };
    for (const TriggerTracker::Pair& pair : impl_->entered) {
        notify(*pair.first, *pair.second);
        notify(*pair.second, *pair.first);
    }
}

bool PhysicsWorld::raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit) const {
    Vector3 unit = direction.normalized();
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (unit.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    // Colliders made or switched on since the last step count already.
    impl_->refreshIfNeeded();
    btVector3 from = toBullet(origin);
    btVector3 to = toBullet(origin + unit * maxDistance);
    RayResult result;
    if (!impl_->castRemembered(from, to, result)) return false;
    hit.point = fromBullet(result.point);
    hit.normal = fromBullet(result.normal);
    // The fraction runs along the whole segment, whose length is maxDistance: 0.25 of a 40 unit
    // ray is a distance of 10. On a miss, `hit` is left as it was.
    hit.distance = result.fraction * maxDistance;
    hit.collider = result.collider->collider;
    return true;
}

Vector3 PhysicsWorld::gravity() const { return fromBullet(impl_->world.getGravity()); }

void PhysicsWorld::setGravity(Vector3 gravity) {
    impl_->world.setGravity(toBullet(gravity));
    // Bodies in the world hold their own copy of gravity, so it is renewed here. Those outside it,
    // and kinematic ones that turn dynamic, get it from Bullet when they are inserted.
    for (auto& b : impl_->bodies)
        if (b->inWorld && !b->kinematic) b->body->setGravity(toBullet(gravity));
}

// Without a physics world the answer is no hit.
bool raycast(const Engine& engine, Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit) {
    PhysicsWorld* world = PhysicsWorld::of(engine);
    return world && world->raycast(origin, direction, maxDistance, hit);
}

void drawDebugLine(const Engine& engine, Vector3 start, Vector3 end, Color color) {
    if (PhysicsWorld* world = PhysicsWorld::of(engine))
        world->debugLines().add(engine.time().frameCount, start, end, color);
}

}  // namespace engine
