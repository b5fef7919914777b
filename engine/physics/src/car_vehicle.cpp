/*
 * Turns suspension ray hits and wheel inputs into impulses on the chassis. Bullet's vehicle step
 * finds the contacts through castRay and sets the suspension forces before it calls
 * updateFriction, which needs both. That works in two passes: the first fills forces_ from one
 * unchanged chassis velocity, the second applies the impulses. m_wheelInfo, tyres_ and forces_
 * share one index, so wheels must be added through addTyre.
 */
#include "car_vehicle.hpp"

#include "ray_query.hpp"

namespace engine::physics_detail {

namespace {

// The impulse along `direction`, at `relative` from the centre of mass, that stops the body's
// motion there along that direction.
btScalar stoppingImpulse(const btRigidBody& body, const btVector3& relative, const btVector3& direction,
                         const btVector3& velocity) {
    btVector3 turn = body.getInvInertiaTensorWorld() * relative.cross(direction);
    // Speed gained at the point per unit of impulse: the straight push plus the turn it causes.
    // For mass 2 and a push through the centre the turn adds 0, so a speed of 3 takes -3 / 0.5 =
    // -6.
    btScalar resistance = body.getInvMass() + direction.dot(turn.cross(relative));
    return resistance > SIMD_EPSILON ? -direction.dot(velocity) / resistance : 0;
}

}  // namespace

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    RayResult hit;
    if (!rays_.cast(from, to, &chassis_, hit)) return nullptr;
    result.m_hitPointInWorld = hit.point;
    result.m_hitNormalInWorld = hit.normal;
    result.m_distFraction = hit.fraction;
    return const_cast<btCollisionObject*>(hit.object);
}

CarVehicle::CarVehicle(btRigidBody& chassis, btVehicleRaycaster& raycaster)
    : btRaycastVehicle(btVehicleTuning(), &chassis, &raycaster) {
    setCoordinateSystem(0, 1, 2);
}

void CarVehicle::addTyre() {
    btVehicleTuning tuning;
    // Bullet cuts the suspension force off at this value, so the largest float leaves the spring
    // uncapped.
    tuning.m_maxSuspensionForce = BT_LARGE_FLOAT;
    addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), tuning.m_maxSuspensionTravelCm * 0.01f, 0.5f,
             tuning, false);
    tyres_.emplace_back();
    forces_.emplace_back();
}

void CarVehicle::updateAction(btCollisionWorld* world, btScalar step) {
    if (getRigidBody()->isStaticOrKinematicObject()) {
        // The base step is skipped here, so contact and spin from the last step would linger if
        // not cleared.
        for (int i = 0; i < getNumWheels(); ++i) {
            m_wheelInfo[i].m_deltaRotation = 0;
            m_wheelInfo[i].m_raycastInfo.m_isInContact = false;
        }
        return;
    }
    btRaycastVehicle::updateAction(world, step);
}

void CarVehicle::updateFriction(btScalar step) {
    btRigidBody& chassis = *getRigidBody();
    int onGround = 0;
    for (int i = 0; i < getNumWheels(); ++i)
        if (m_wheelInfo[i].m_raycastInfo.m_isInContact) ++onGround;
    if (onGround == 0) return;
    // Each wheel takes its share of stopping the car, so together they do not overshoot.
    const btScalar share = btScalar(1) / static_cast<btScalar>(onGround);
    const btMatrix3x3& basis = chassis.getCenterOfMassTransform().getBasis();
    const btVector3 centre = chassis.getCenterOfMassPosition();

    for (int i = 0; i < getNumWheels(); ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        TyreForce& force = forces_[static_cast<size_t>(i)];
        // Cleared before the early exits below, so a wheel in the air does not repeat its last
        // impulse in the second pass.
        force.forwardImpulse = force.sideImpulse = 0;
        wheel.m_skidInfo = 1;
        const btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
        if (!ray.m_isInContact) continue;
        const Tyre& tyre = tyres_[static_cast<size_t>(i)];
        const btVector3& normal = ray.m_contactNormalWS;
        btVector3 heading = quatRotate(btQuaternion(-ray.m_wheelDirectionWS, wheel.m_steering), basis * tyre.forwardCS);
        // Without its part along the normal the push lies in the ground plane; a heading straight
        // into the ground leaves nothing to normalize.
        btVector3 forward = heading - normal * normal.dot(heading);
        if (forward.length2() < SIMD_EPSILON) continue;
        forward.normalize();
        force.forward = forward;
        force.side = normal.cross(forward);
        force.relative = ray.m_contactPointWS - centre;
        const btVector3 velocity = chassis.getVelocityInLocalPoint(force.relative);

        const btScalar motor = wheel.m_engineForce * step;
        btScalar forwardImpulse = motor;
        if (wheel.m_brake > 0) {
            // The brake aims at the stopping impulse with the motor counted in. Motor 10, stopping
            // share -4 and cap 20 clamp to -14, so the sum is -4, the wheel's full share; with cap
            // 5 the sum is 5 and the motor still wins.
            const btScalar cap = wheel.m_brake * step;
            forwardImpulse +=
                btClamped(stoppingImpulse(chassis, force.relative, forward, velocity) * share - motor, -cap, cap);
        }
        btScalar sideImpulse = stoppingImpulse(chassis, force.relative, force.side, velocity) * share;

        const btScalar load = wheel.m_wheelsSuspensionForce * step;
        const btScalar forwardLimit = load * tyre.forwardFriction;
        const btScalar sideLimit = load * tyre.sidewaysFriction;
        const btScalar x = forwardLimit > 0 ? forwardImpulse / forwardLimit : 0;
        const btScalar y = sideLimit > 0 ? sideImpulse / sideLimit : 0;
        if (forwardLimit <= 0) forwardImpulse = 0;
        if (sideLimit <= 0) sideImpulse = 0;
        // For x = 1.2 and y = 0.9 the demand is 2.25, so both impulses shrink by 1 / 1.5, to 0.8
        // and 0.6 of their limits.
        const btScalar demand = x * x + y * y;
        if (demand > 1) {
            wheel.m_skidInfo = 1 / btSqrt(demand);
            forwardImpulse *= wheel.m_skidInfo;
            sideImpulse *= wheel.m_skidInfo;
        }
        force.forwardImpulse = forwardImpulse;
        force.sideImpulse = sideImpulse;
    }

    const btVector3 chassisUp = basis.getColumn(getUpAxis());
    for (int i = 0; i < getNumWheels(); ++i) {
        const TyreForce& force = forces_[static_cast<size_t>(i)];
        if (force.forwardImpulse != 0) chassis.applyImpulse(force.forward * force.forwardImpulse, force.relative);
        if (force.sideImpulse != 0) {
            // Push the side force in nearer the height of the centre of mass, against rolling over.
            btVector3 lever =
                force.relative - chassisUp * (chassisUp.dot(force.relative) * (1 - m_wheelInfo[i].m_rollInfluence));
            // A roll influence of 1 keeps the contact point as the lever; 0 takes out its whole
            // height along the chassis up axis.
            chassis.applyImpulse(force.side * force.sideImpulse, lever);
        }
    }
}

}  // namespace engine::physics_detail
