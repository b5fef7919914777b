// One physics step of the proving ground (four cars driving on their wheels, the ground and its
// walls, 20 triggers), through our physics layer and through a bare Bullet world of the same
// content doing the same work, stepped in turn in the same run; the ratio of the two is what our
// layer costs on top of Bullet. The bare world is set up as a careful Bullet user would: statics
// are static rigid bodies, each wheel casts Bullet's closest-hit ray at solid objects, and the
// tyres are our own tyre model, so that both worlds drive alike. Before timing, both worlds must
// have every wheel on the ground and every car where the other world has it.
//
// Also: the same with a race scene's count of static colliders, a whole frame of the proving
// ground, a frame's cost per car with few and with many cars, and a scene teardown.

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "car_vehicle.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "race/vehicles/ground_check.hpp"
#include "ray_query.hpp"
#include "scenes/car_builder.hpp"
#include "scenes/scenes.hpp"

namespace {

using engine::Vector3;

constexpr float kStep = 0.02f;
constexpr float kWarmUpSeconds = 2;
// Every car circles on the same inputs in both worlds.
constexpr float kDriveTorque = 1200;  // N·m on each front wheel of the scene's 4000 kg cars
constexpr float kSteerDegrees = 10;
constexpr float kDrag = 0.3f;
const Vector3 kCenterOfMass{0, 0.1f, 0};
const char* const kCars[] = {"PlayerCar", "AI_1", "AI_2", "AI_3"};
// About the static colliders of a race scene: barriers, kerbs, stands, billboards.
constexpr int kRaceColliders = 400;
// How far apart the two worlds may drift during the warm-up and still count as driving alike.
constexpr float kSamePlace = 0.05f;  // metres
constexpr float kSameSpeed = 0.02f;  // of the speed
constexpr float kMovingSpeed = 2;    // m/s that every car must have reached

template <class Step>
void measure(benchmark::State& state, Step&& step) {
    long long before = allocationCount();
    for (auto _ : state) step();
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Times `first` and `second` in turn, once each per iteration, and reports both in microseconds
// and their ratio (first / second), as counters and in the label.
template <class First, class Second>
void compare(benchmark::State& state, const char* firstName, First&& first, const char* secondName, Second&& second,
             double firstScale = 1, double secondScale = 1) {
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime{};
    Clock::duration secondTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        first();
        const auto t1 = Clock::now();
        second();
        const auto t2 = Clock::now();
        firstTime += t1 - t0;
        secondTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    const double a = us(firstTime) / firstScale;
    const double b = us(secondTime) / secondScale;
    state.counters[firstName] = a;
    state.counters[secondName] = b;
    state.counters["ratio"] = a / b;
    char label[160];
    std::snprintf(label, sizeof label, "%s %.2f us, %s %.2f us, ratio %.3f", firstName, a, secondName, b, a / b);
    state.SetLabel(label);
}

// A race scene's static colliders in sections under one parent, round the proving ground's oval
// and clear of the cars: what the statics cost when there are many and none of them move.
void addBarriers(engine::Engine& e, int count) {
    if (count == 0) return;
    constexpr int kPerSection = 20;
    auto& barriers = e.createObject("Barriers");
    engine::GameObject* section = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % kPerSection == 0) section = &e.createObject("Section" + std::to_string(i / kPerSection), &barriers);
        const float angle = 2 * engine::kPi * static_cast<float>(i) / static_cast<float>(count);
        const float radius = i % 2 == 0 ? 110.0f : 125.0f;
        auto& box = e.createObject("Barrier" + std::to_string(i), section);
        box.transform().setPosition({radius * std::cos(angle), 0.5f, radius * std::sin(angle)});
        box.transform().setEulerAngles({0, -angle * engine::kRadToDeg, 0});
        box.addComponent<engine::BoxCollider>().setSize({0.5f, 1, 2});
    }
}

std::vector<engine::WheelCollider*> wheelsOf(const engine::GameObject& car) {
    std::vector<engine::WheelCollider*> wheels;
    car.getComponents(wheels);
    for (engine::Transform* child : car.transform().children())
        if (auto* wheel = child->gameObject().getComponent<engine::WheelCollider>()) wheels.push_back(wheel);
    return wheels;
}

// The proving ground in our layer after its first frame (the ground checks freeze the cars), with
// the ground checks off and the cars released on fixed inputs. Steps the physics world only.
struct OurWorld {
    engine::Engine engine;
    engine::PhysicsWorld world{engine};

    explicit OurWorld(int barriers = 0) {
        engine.scenes().add("physicsTest", [barriers](engine::Engine& e) {
            scenes::buildPhysicsTest(e);
            addBarriers(e, barriers);
        });
        engine.loadSceneNow("physicsTest");
        engine.step(kStep);
        // The AI drivers, switched off, still hear trigger enters and would set new torques at
        // the turning points and the finish line: untagged, the triggers leave the inputs fixed.
        for (engine::Transform* trigger : engine.find("Triggers")->transform().children())
            trigger->gameObject().setTag("Untagged");
        for (const char* name : kCars) {
            engine::GameObject& car = *engine.find(name);
            car.getComponent<groundCheck>()->setEnabled(false);
            auto* body = car.getComponent<engine::Rigidbody>();
            body->setKinematic(false);
            body->setDrag(kDrag);
            body->setCenterOfMass(kCenterOfMass);
            std::vector<engine::WheelCollider*> wheels = wheelsOf(car);
            for (size_t i = 0; i < 2; ++i) {
                wheels[i]->motorTorque = kDriveTorque;
                wheels[i]->steerAngle = kSteerDegrees;
            }
        }
    }
    void step() { world.simulate(kStep); }
};

btVector3 toBullet(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion toBullet(engine::Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 fromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The closest solid object along a wheel's ray, by the ray test of our layer: Bullet's broadphase
// walk, each box tested by its slabs (Bullet's own convex ray test costs several times more);
// never a trigger, never the car's own body.
class ClosestSolidRaycaster : public btVehicleRaycaster {
public:
    ClosestSolidRaycaster(btCollisionWorld& world, const btCollisionObject& chassis)
        : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Closest closest(from, to, chassis_);
        world_.getBroadphase()->rayTest(from, to, closest);
        if (!closest.object) return nullptr;
        result.m_hitPointInWorld = from.lerp(to, closest.fraction);
        result.m_hitNormalInWorld = closest.normal.normalized();
        result.m_distFraction = closest.fraction;
        return const_cast<btCollisionObject*>(closest.object);
    }

private:
    struct Closest : btBroadphaseRayCallback {
        Closest(const btVector3& rayFrom, const btVector3& rayTo, const btCollisionObject& ignored)
            : from(rayFrom), to(rayTo), chassis(&ignored) {
            const btVector3 direction = (to - from).normalized();
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = direction[i] == 0 ? BT_LARGE_FLOAT : 1 / direction[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            m_lambda_max = direction.dot(to - from);
        }
        bool process(const btBroadphaseProxy* proxy) override {
            if ((proxy->m_collisionFilterGroup & kSolid) == 0) return true;
            auto* candidate = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (candidate == chassis) return true;
            const btCollisionShape* shape = candidate->getCollisionShape();
            if (shape->isCompound()) {
                auto* compound = static_cast<const btCompoundShape*>(shape);
                for (int i = 0; i < compound->getNumChildShapes(); ++i)
                    test(candidate, compound->getChildShape(i),
                         candidate->getWorldTransform() * compound->getChildTransform(i));
            } else {
                test(candidate, shape, candidate->getWorldTransform());
            }
            return true;
        }
        void test(const btCollisionObject* candidate, const btCollisionShape* shape, const btTransform& pose) {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            btScalar t;
            btVector3 n;
            if (!engine::physics_detail::segmentEntersBox(pose.invXform(from),
                                                          pose.getBasis().transpose() * (to - from), half, t, n) ||
                t >= fraction)
                return;
            fraction = t;
            normal = pose.getBasis() * n;
            object = candidate;
        }

        static constexpr int kSolid = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::StaticFilter;
        btVector3 from;
        btVector3 to;
        const btCollisionObject* chassis;
        const btCollisionObject* object = nullptr;
        btScalar fraction = 1;
        btVector3 normal{0, 1, 0};
    };
    btCollisionWorld& world_;
    const btCollisionObject& chassis_;
};

// The content of our scene, read off it as it stands, as plain Bullet objects.
class BareWorld {
public:
    explicit BareWorld(const engine::Engine& scene) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        world_.setForceUpdateAllAabbs(false);
        world_.setInternalTickCallback(&BareWorld::beforeStep, this, true);
        scene.forEachObject([&](const engine::GameObject& object) {
            auto* box = object.getComponent<engine::BoxCollider>();
            if (!box || box->attachedRigidbody()) return;
            const engine::Transform& t = object.transform();
            btVector3 half = toBullet(Vector3::scale(box->size(), t.lossyScale()) * 0.5f);
            btTransform pose(toBullet(t.rotation()), toBullet(t.transformPoint(box->center())));
            if (box->isTrigger()) addTrigger(half, pose);
            else addStatic(half, pose);
        });
        for (const char* name : kCars) addCar(*scene.find(name));
    }
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    ~BareWorld() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        for (auto& o : triggers_) world_.removeCollisionObject(o.get());
    }

    void step() {
        for (const Car& car : cars_) {
            car.body->setLinearVelocity(car.body->getLinearVelocity() / (1 + car.drag * kStep));
            car.body->setAngularVelocity(car.body->getAngularVelocity() / (1 + car.angularDrag * kStep));
        }
        world_.stepSimulation(kStep, 0, kStep);
    }

    size_t carCount() const { return cars_.size(); }
    Vector3 carPosition(size_t i) const {
        const btTransform pose = cars_[i].body->getWorldTransform();
        return fromBullet(pose * -toBullet(kCenterOfMass));
    }
    Vector3 carVelocity(size_t i) const { return fromBullet(cars_[i].body->getLinearVelocity()); }
    bool allWheelsGrounded() const {
        for (const Car& car : cars_)
            for (int i = 0; i < car.vehicle->getNumWheels(); ++i)
                if (!car.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return false;
        return true;
    }

private:
    struct Car {
        btRigidBody* body;
        engine::physics_detail::CarVehicle* vehicle;
        float drag;
        float angularDrag;
    };

    // Our tyre model pushes before Bullet integrates, as in our layer.
    static void beforeStep(btDynamicsWorld* world, btScalar step) {
        for (const Car& car : static_cast<BareWorld*>(world->getWorldUserInfo())->cars_)
            car.vehicle->updateAction(world, step);
    }

    void addStatic(const btVector3& half, const btTransform& pose) {
        shapes_.push_back(std::make_unique<btBoxShape>(half));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes_.back().get());
        info.m_startWorldTransform = pose;
        auto body = std::make_unique<btRigidBody>(info);
        // Static bodies sleep (no bounding box updates) and never meet each other.
        world_.addRigidBody(body.get(), btBroadphaseProxy::StaticFilter,
                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        body->forceActivationState(ISLAND_SLEEPING);
        bodies_.push_back(std::move(body));
    }

    void addTrigger(const btVector3& half, const btTransform& pose) {
        shapes_.push_back(std::make_unique<btBoxShape>(half));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shapes_.back().get());
        object->setWorldTransform(pose);
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world_.addCollisionObject(object.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::DefaultFilter);
        object->forceActivationState(ISLAND_SLEEPING);
        triggers_.push_back(std::move(object));
    }

    void addCar(const engine::GameObject& root) {
        const engine::Transform& t = root.transform();
        const auto& rb = *root.getComponent<engine::Rigidbody>();
        const auto& shell = *root.getComponent<engine::BoxCollider>();
        const btVector3 com = toBullet(rb.centerOfMass());
        shapes_.push_back(std::make_unique<btBoxShape>(toBullet(shell.size() * 0.5f)));
        auto compound = std::make_unique<btCompoundShape>(false);
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBullet(shell.center()) - com),
                                shapes_.back().get());
        btVector3 inertia;
        compound->calculateLocalInertia(rb.mass(), inertia);
        btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, compound.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(toBullet(t.rotation()), toBullet(t.position())) *
                                btTransform(btQuaternion::getIdentity(), com));
        body->setLinearVelocity(toBullet(rb.velocity()));
        body->setAngularVelocity(toBullet(rb.angularVelocity()));
        world_.addRigidBody(body.get());
        body->forceActivationState(DISABLE_DEACTIVATION);

        raycasters_.push_back(std::make_unique<ClosestSolidRaycaster>(world_, *body));
        auto vehicle = std::make_unique<engine::physics_detail::CarVehicle>(*body, *raycasters_.back());
        const engine::Quaternion toBody = t.rotation().inverse();
        const std::vector<engine::WheelCollider*> wheels = wheelsOf(root);
        for (size_t i = 0; i < wheels.size(); ++i) {
            const engine::WheelCollider& wc = *wheels[i];
            const engine::Transform& wt = wc.transform();
            vehicle->addTyre();
            btWheelInfo& wheel = vehicle->getWheelInfo(static_cast<int>(i));
            const engine::Quaternion wheelInBody = toBody * wt.rotation();
            wheel.m_chassisConnectionPointCS = toBullet(toBody * (wt.transformPoint(wc.center) - t.position())) - com;
            wheel.m_wheelDirectionCS = toBullet(wheelInBody * -Vector3::up());
            wheel.m_wheelAxleCS = toBullet(wheelInBody * -Vector3::right());
            wheel.m_suspensionRestLength1 = wc.suspensionDistance;
            wheel.m_maxSuspensionTravelCm = wc.suspensionDistance * 100;
            wheel.m_wheelsRadius = wc.radius;
            wheel.m_suspensionStiffness = wc.spring / rb.mass();
            wheel.m_wheelsDampingCompression = wheel.m_wheelsDampingRelaxation = wc.damper / rb.mass();
            wheel.m_engineForce = wc.motorTorque / wc.radius;
            wheel.m_brake = std::max(0.0f, wc.brakeTorque) / wc.radius;
            wheel.m_steering = wc.steerAngle * engine::kDegToRad;
            engine::physics_detail::CarVehicle::Tyre& tyre = vehicle->tyre(static_cast<int>(i));
            tyre.forwardCS = toBullet(wheelInBody * Vector3::forward());
            tyre.forwardFriction = wc.forwardFriction;
            tyre.sidewaysFriction = wc.sidewaysFriction;
        }
        cars_.push_back({body.get(), vehicle.get(), rb.drag(), rb.angularDrag()});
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
    std::vector<std::unique_ptr<btCollisionObject>> triggers_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<ClosestSolidRaycaster>> raycasters_;
    std::vector<std::unique_ptr<engine::physics_detail::CarVehicle>> vehicles_;
    std::vector<Car> cars_;
};

// Empty when both worlds have every wheel on the ground and every car moving, at the same place
// and speed in both; else what differs.
std::string differences(const OurWorld& ours, const BareWorld& bare) {
    char text[200];
    for (size_t i = 0; i < bare.carCount(); ++i) {
        const engine::GameObject& car = *ours.engine.find(kCars[i]);
        for (const engine::WheelCollider* wheel : wheelsOf(car))
            if (!wheel->isGrounded()) return std::string(kCars[i]) + ": a wheel off the ground in our world";
        const Vector3 velocity = car.getComponent<engine::Rigidbody>()->velocity();
        const float place = (car.transform().position() - bare.carPosition(i)).magnitude();
        const float speed = velocity.magnitude();
        const float speedDifference = std::fabs(speed - bare.carVelocity(i).magnitude());
        if (speed < kMovingSpeed || place > kSamePlace || speedDifference > kSameSpeed * speed) {
            std::snprintf(text, sizeof text, "%s: %.3f m apart, speeds %.3f and %.3f m/s", kCars[i],
                          static_cast<double>(place), static_cast<double>(speed),
                          static_cast<double>(bare.carVelocity(i).magnitude()));
            return text;
        }
    }
    if (!bare.allWheelsGrounded()) return "a wheel off the ground in the bare world";
    return {};
}

void BM_PhysicsStep_OursVsBareBullet(benchmark::State& state) {
    OurWorld ours(static_cast<int>(state.range(0)));
    BareWorld bare(ours.engine);
    for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kStep); ++i) {
        ours.step();
        bare.step();
    }
    if (std::string why = differences(ours, bare); !why.empty()) {
        state.SkipWithError(("the two worlds differ: " + why).c_str());
        return;
    }
    compare(
        state, "ours_us", [&] { ours.step(); }, "bare_us", [&] { bare.step(); });
}
BENCHMARK(BM_PhysicsStep_OursVsBareBullet)
    ->ArgName("static_colliders_added")
    ->Arg(0)
    ->Arg(kRaceColliders)
    ->Unit(benchmark::kMicrosecond);

void BM_ProvingGroundStep_OurLayer(benchmark::State& state) {
    OurWorld ours;
    for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kStep); ++i) ours.step();
    measure(state, [&] { ours.step(); });
}
BENCHMARK(BM_ProvingGroundStep_OurLayer)->Unit(benchmark::kMicrosecond);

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

// Cars of the game (wheel colliders, wheel meshes, ground checks) in a grid on a flat ground,
// each circling on its own on fixed inputs, run frame by frame (one physics step a frame).
struct Fleet {
    static constexpr float kSpacing = 40;  // metres between grid cells, more than a circle needs

    engine::Engine engine;
    engine::PhysicsWorld world{engine};
    int cars;

    explicit Fleet(int count) : cars(count) {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        const float half = kSpacing * static_cast<float>(side) / 2 + kSpacing;
        auto& ground = engine.createObject("Ground");
        ground.setTag("ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<engine::BoxCollider>().setSize({2 * half, 1, 2 * half});
        std::vector<engine::GameObject*> roots;
        {
            engine::Engine::BuildScope build(engine);
            for (int i = 0; i < count; ++i) {
                const Vector3 cell{kSpacing * (static_cast<float>(i % side) - static_cast<float>(side) / 2), 0.5f,
                                   kSpacing * (static_cast<float>(i / side) - static_cast<float>(side) / 2)};
                const std::string name = "Car" + std::to_string(i);
                roots.push_back(scenes::buildCar(engine, name.c_str(), "Untagged", {cell, {}}, {1, 1, 1, 1}).root);
            }
        }
        engine.step(kStep);  // the ground checks freeze the cars
        for (engine::GameObject* car : roots) {
            car->getComponent<groundCheck>()->setEnabled(false);
            auto* body = car->getComponent<engine::Rigidbody>();
            body->setKinematic(false);
            body->setDrag(kDrag);
            body->setCenterOfMass(kCenterOfMass);
            std::vector<engine::WheelCollider*> wheels = wheelsOf(*car);
            for (size_t i = 0; i < 2; ++i) {
                wheels[i]->motorTorque = kDriveTorque;
                wheels[i]->steerAngle = kSteerDegrees;
            }
        }
        for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kStep); ++i) frame();
    }
    void frame() { engine.step(kStep); }
};

// A frame's cost per car with 4 and with 64 cars: flat when nothing a car does scans the others.
void BM_FramePerCar_FewVsMany(benchmark::State& state) {
    Fleet many(static_cast<int>(state.range(0)));
    Fleet few(4);
    compare(
        state, "many_us_per_car", [&] { many.frame(); }, "few_us_per_car", [&] { few.frame(); },
        static_cast<double>(many.cars), static_cast<double>(few.cars));
}
BENCHMARK(BM_FramePerCar_FewVsMany)->ArgName("cars")->Arg(64)->Unit(benchmark::kMicrosecond);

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
