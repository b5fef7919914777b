#pragma once
// What the physics world keeps per component: the Bullet objects made for it and the state they
// were last brought to. Bullet objects point back at these records through their user pointer
// (the user index says which kind), and a collider's shape points at its collider's record.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "car_vehicle.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/shape_collider.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "shapes.hpp"

namespace engine::physics_detail {

// Collision groups. A pair of objects can meet when each one's group is in the other's mask.
enum CollisionGroup : int {
    kStaticGroup = 1 << 0,         // solid colliders without a body
    kStaticTriggerGroup = 1 << 1,  // triggers without a body
    kDynamicGroup = 1 << 2,        // colliders of dynamic bodies
    kKinematicGroup = 1 << 3,      // colliders of kinematic bodies
    kBodyTriggerGroup = 1 << 4,    // triggers that move with a body
};
constexpr int kTriggerGroups = kStaticTriggerGroup | kBodyTriggerGroup;
// What rays hit.
constexpr int kSolidGroups = kStaticGroup | kDynamicGroup | kKinematicGroup;
int collisionMask(int group);

enum class RecordKind : int { Collider = 1, Body = 2 };

struct BodyEntry;

// Records in registration order; each record keeps its own place, so removing one costs O(1)
// and the others keep their order (Bullet is given objects in this order, which steers results).
template <class Entry>
using Registry = std::list<std::unique_ptr<Entry>>;

struct ColliderEntry {
    enum class Placement { None, Standalone, Member };

    ShapeCollider* collider = nullptr;
    int id = 0;  // registration order; orders trigger enters the same way in every run
    Registry<ColliderEntry>::iterator where;
    // The state the last refresh built from.
    bool live = false;
    bool trigger = false;
    unsigned revision = 0;
    Placement placement = Placement::None;
    BodyEntry* body = nullptr;  // member of, or trigger moving with, this body
    size_t bodyIndex = 0;       // place in body->colliders
    ShapeData shape;
    // Standalone colliders (static solids and all triggers) are objects of their own.
    std::unique_ptr<btCollisionObject> object;
    btTransform pose = btTransform::getIdentity();  // standalone: as given to Bullet
    size_t followerIndex = 0;                       // standalone: place in the world's followers
    bool followsBody = false;                       // standalone: in the list of those with a body

    bool isLive() const { return collider->enabled() && collider->gameObject().activeInHierarchy(); }
};

struct WheelEntry {
    WheelCollider* wheel = nullptr;
    int id = 0;  // registration order; orders a vehicle's wheels
    Registry<WheelEntry>::iterator where;
    bool live = false;
    BodyEntry* body = nullptr;  // set only while live
    size_t bodyIndex = 0;       // place in body->attachedWheels
};

struct BodyEntry {
    Rigidbody* rigidbody = nullptr;
    Registry<BodyEntry>::iterator where;
    // The records whose `body` is this one, in no order (sort by id for registration order).
    std::vector<ColliderEntry*> colliders;
    std::vector<WheelEntry*> attachedWheels;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool compoundDirty = true;
    bool wheelsDirty = false;
    // What Bullet has been given.
    bool kinematic = false;
    float mass = 0;
    Vector3 centerOfMass{};
    // The pose written to the transform after the last step; a different one is a teleport.
    bool poseWritten = false;
    Vector3 writtenPosition{};
    Quaternion writtenRotation{};
    std::uint64_t writtenAt = 0;  // the transform's change count after the write
    // Kinematic: whether Bullet holds the pose of the transform at change count `posedAt`.
    bool posed = false;
    std::uint64_t posedAt = 0;
    std::vector<WheelEntry*> wheels;  // vehicle wheels in order
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<CarVehicle> vehicle;
};

// The collider that a ray or contact reached: `object` and, on a body, the compound child.
ColliderEntry* colliderAt(const btCollisionObject* object, int childIndex);

}  // namespace engine::physics_detail
