#pragma once
// The wheels of one body, on Bullet's raycast vehicle: its suspension rays and springs, with a
// tyre model of our own, because Bullet's ignores the brake of a wheel that has engine force and
// has no grip limit per direction. Per wheel and step: the motor force (torque / radius) and the
// brake, which takes off at most its cap of the wheel's rolling speed and never pushes the other
// way; sideways grip that stops sliding; both limited by load × friction as an ellipse.

#include <vector>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include "ray_query.hpp"

namespace engine::physics_detail {

// Casts suspension rays at solid colliders only (never triggers), ignoring the car's own body.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(SolidRays& rays, const btCollisionObject& chassis) : rays_(rays), chassis_(chassis) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    SolidRays& rays_;
    const btCollisionObject& chassis_;
};

class CarVehicle : public btRaycastVehicle {
public:
    // Bullet's rotation is damped by this factor after every step, in contact too.
    static constexpr btScalar kSpinKeep = 0.99f;

    struct Tyre {
        btVector3 forwardCS{0, 0, 1};  // the wheel's rolling direction before steering, chassis frame
        btScalar forwardFriction = 1;
        btScalar sidewaysFriction = 1;
    };

    // Usually with a WheelRaycaster; any Bullet vehicle raycaster will do.
    CarVehicle(btRigidBody& chassis, btVehicleRaycaster& raycaster);

    // Adds a wheel; its geometry and inputs are set before each step through wheelInfo(i).
    void addTyre();
    Tyre& tyre(int wheel) { return tyres_[static_cast<size_t>(wheel)]; }

    // A kinematic chassis holds still: its wheels do nothing and stop turning.
    void updateAction(btCollisionWorld* world, btScalar step) override;
    void updateFriction(btScalar step) override;

private:
    struct TyreForce {
        btVector3 relative;  // contact point from the centre of mass
        btVector3 forward;
        btVector3 side;
        btScalar forwardImpulse = 0;
        btScalar sideImpulse = 0;
    };
    std::vector<Tyre> tyres_;
    std::vector<TyreForce> forces_;
};

}  // namespace engine::physics_detail
