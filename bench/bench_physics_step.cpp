// One physics step of the proving ground (four cars on their wheels, the ground and its walls,
// 20 triggers): through our physics layer, and the same content as a bare Bullet world stepped
// directly in the same run. The ratio of the two is what our layer costs on top of Bullet.

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "race/vehicles/ground_check.hpp"
#include "scenes/scenes.hpp"

namespace {

constexpr float kStep = 0.02f;

template <class Step>
void measure(benchmark::State& state, Step&& step) {
    long long before = allocationCount();
    for (auto _ : state) step();
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}
constexpr float kWarmUpSeconds = 2;
// Every car circles on the same inputs in both worlds.
constexpr float kDriveTorque = 300;  // N·m on each front wheel
constexpr float kSteerDegrees = 10;
constexpr float kDrag = 0.3f;
const char* const kCars[] = {"PlayerCar", "AI_1", "AI_2", "AI_3"};

struct OurWorld {
    engine::Engine engine;
    engine::PhysicsWorld world{engine};

    OurWorld() {
        engine.scenes().add("physicsTest", scenes::buildPhysicsTest);
        engine.loadSceneNow("physicsTest");
        engine.step(kStep);  // the ground checks freeze the cars
        for (const char* name : kCars) {
            engine::GameObject& car = *engine.find(name);
            car.getComponent<groundCheck>()->setEnabled(false);
            auto* body = car.getComponent<engine::Rigidbody>();
            body->setKinematic(false);
            body->setDrag(kDrag);
            body->setCenterOfMass({0, 0.1f, 0});
            std::vector<engine::WheelCollider*> wheels;
            car.transform().gameObject().getComponents(wheels);
            for (engine::Transform* child : car.transform().children())
                if (auto* wheel = child->gameObject().getComponent<engine::WheelCollider>()) wheels.push_back(wheel);
            for (size_t i = 0; i < 2; ++i) {
                wheels[i]->motorTorque = kDriveTorque;
                wheels[i]->steerAngle = kSteerDegrees;
            }
        }
        for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kStep); ++i) world.simulate(kStep);
    }
};

// The proving ground's content, read off our scene, as plain Bullet objects.
class BareWorld {
public:
    explicit BareWorld(const engine::Engine& scene) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        world_.setForceUpdateAllAabbs(false);
        scene.forEachObject([&](const engine::GameObject& object) {
            auto* box = object.getComponent<engine::BoxCollider>();
            if (!box || object.getComponent<engine::Rigidbody>()) return;
            const engine::Transform& t = object.transform();
            btVector3 half = toBullet(engine::Vector3::scale(box->size(), t.lossyScale()) * 0.5f);
            btTransform pose(toBullet(t.rotation()), toBullet(t.transformPoint(box->center())));
            addStatic(half, pose, box->isTrigger());
        });
        for (const char* name : kCars) addCar(scene.find(name)->transform());
        for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kStep); ++i) step();
    }
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    ~BareWorld() {
        for (auto& v : vehicles_) world_.removeAction(v.get());
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        for (auto& o : statics_) world_.removeCollisionObject(o.get());
    }

    void step() {
        for (auto& b : bodies_) b->setLinearVelocity(b->getLinearVelocity() / (1 + kDrag * kStep));
        world_.stepSimulation(kStep, 0, kStep);
    }

private:
    static btVector3 toBullet(engine::Vector3 v) { return {v.x, v.y, v.z}; }
    static btQuaternion toBullet(engine::Quaternion q) { return {q.x, q.y, q.z, q.w}; }

    void addStatic(const btVector3& half, const btTransform& pose, bool trigger) {
        shapes_.push_back(std::make_unique<btBoxShape>(half));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shapes_.back().get());
        object->setWorldTransform(pose);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        object->setCollisionFlags(flags);
        // Set up as a careful Bullet user would: static objects sleep and never meet each other.
        world_.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        object->forceActivationState(ISLAND_SLEEPING);
        statics_.push_back(std::move(object));
    }

    void addCar(const engine::Transform& root) {
        const btVector3 com(0, 0.1f, 0);
        shapes_.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.35f, 2.1f)));
        auto compound = std::make_unique<btCompoundShape>(false);
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0) - com),
                                shapes_.back().get());
        btVector3 inertia;
        compound->calculateLocalInertia(1200, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1200, nullptr, compound.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(toBullet(root.rotation()), toBullet(root.position()) + com));
        body->setActivationState(DISABLE_DEACTIVATION);
        world_.addRigidBody(body.get());

        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 24000.0f / 1200;
        tuning.m_suspensionCompression = tuning.m_suspensionDamping = 3000.0f / 1200;
        tuning.m_maxSuspensionTravelCm = 30;
        tuning.m_frictionSlip = 1.6f;
        tuning.m_maxSuspensionForce = BT_LARGE_FLOAT;
        raycasters_.push_back(std::make_unique<btDefaultVehicleRaycaster>(&world_));
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycasters_.back().get());
        vehicle->setCoordinateSystem(0, 1, 2);
        const btVector3 corners[] = {{-0.8f, 0, 1.35f}, {0.8f, 0, 1.35f}, {-0.8f, 0, -1.35f}, {0.8f, 0, -1.35f}};
        for (int i = 0; i < 4; ++i) {
            vehicle->addWheel(corners[i] - com, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f, tuning, i < 2);
            if (i < 2) {
                vehicle->applyEngineForce(kDriveTorque / 0.35f, i);
                vehicle->setSteeringValue(kSteerDegrees * engine::kDegToRad, i);
            }
        }
        world_.addAction(vehicle.get());
        compounds_.push_back(std::move(compound));
        bodies_.push_back(std::move(body));
        vehicles_.push_back(std::move(vehicle));
    }

    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &configuration_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCompoundShape>> compounds_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btDefaultVehicleRaycaster>> raycasters_;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles_;
};

void BM_ProvingGroundStep_OurLayer(benchmark::State& state) {
    OurWorld ours;
    measure(state, [&] { ours.world.simulate(kStep); });
}
BENCHMARK(BM_ProvingGroundStep_OurLayer)->Unit(benchmark::kMicrosecond);

void BM_ProvingGroundStep_BareBullet(benchmark::State& state) {
    OurWorld scene;
    BareWorld bare(scene.engine);
    measure(state, [&] { bare.step(); });
}
BENCHMARK(BM_ProvingGroundStep_BareBullet)->Unit(benchmark::kMicrosecond);

// A whole frame of the running proving ground at 50 frames a second (one physics step): the
// drivers, ground checks, wheel meshes and the physics step, with the player at full throttle.
void BM_ProvingGroundFrame(benchmark::State& state) {
    engine::Engine engine;
    engine::PhysicsWorld world(engine);
    engine.scenes().add("physicsTest", scenes::buildPhysicsTest);
    engine.loadSceneNow("physicsTest");
    engine.input().setAxis(engine::InputSource::Script, "Vertical", 1);
    for (int i = 0; i < 5 * 50; ++i) engine.step(kStep);
    measure(state, [&] { engine.step(kStep); });
}
BENCHMARK(BM_ProvingGroundFrame)->Unit(benchmark::kMicrosecond);

// A scene teardown: N static boxes under one object, then that object destroyed and the frame
// ended in a frame without a physics step. Only the teardown is timed (Bullet's broadphase makes
// building cost more than linear); its time per box should not grow with N.
void BM_CollidersMadeAndDestroyed(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine::PhysicsWorld world(engine);
    for (auto _ : state) {
        state.PauseTiming();
        auto& walls = engine.createObject("Walls");
        for (int i = 0; i < count; ++i) {
            auto& box = engine.createObject("Box", &walls);
            box.transform().setPosition({2.0f * static_cast<float>(i % 100), 0, 2.0f * static_cast<float>(i / 100)});
            box.addComponent<engine::BoxCollider>();
        }
        engine.step(kStep);
        engine.time().timeScale = 0;  // a frame without a physics step: only the teardown
        state.ResumeTiming();
        engine.destroy(walls);
        engine.step(kStep);
        state.PauseTiming();
        engine.time().timeScale = 1;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CollidersMadeAndDestroyed)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
