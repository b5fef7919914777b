// Wheel rays on a circuit like the race scenes' (a ring road mesh, ground, barriers, four cars):
// the world's indexed ray cast against Bullet's broadphase walk, which gives the same answers.
// Arg 0 casts through the index, arg 1 walks Bullet's trees; per_ray: seconds per ray.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "ray_query.hpp"
#include "world_records.hpp"

namespace {

using namespace engine::physics_detail;

// At radius 200 the centre line is about 1257 m long, so 400 points put a cross-section roughly
// every 3.1 m.
constexpr int kRoadPoints = 400;
constexpr float kRadius = 200;
constexpr float kRoadWidth = 12;
constexpr int kRays = 1024;

// Owns the colliders, their Bullet shapes and objects, and one collision world that both ray casts
// query, so the two are timed on identical content.
class Circuit {
public:
    Circuit() {
        // The top face is at y = 0, 2 cm under the road's surface at 0.02, so a ray over the road
        // has two close candidates and must pick the nearer.
        box({2000, 0.1f, 2000}, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.05f, 0)), kStaticGroup);
        road();
        // 100 steps round the ring, one barrier on each side per step. Turning by -a about y
        // points a box's local x outwards and its 13 m side along the road. The barriers stand 10
        // m from the centre line, clear of the rays, which stay within 6 m of it.
        for (int i = 0; i < kRoadPoints / 4; ++i) {
            const float a = 2 * SIMD_PI * static_cast<float>(i) / (kRoadPoints / 4);
            for (float r : {kRadius - 10, kRadius + 10})
                box({1, 1.2f, 13},
                    btTransform(btQuaternion(btVector3(0, 1, 0), -a),
                                btVector3(r * std::cos(a), 0.6f, r * std::sin(a))),
                    kStaticGroup);
        }
        // Steps of 0.02 rad at radius 200 place the cars 4 m apart, nose to tail on the centre
        // line.
        for (int i = 0; i < 4; ++i) {
            const float a = 0.02f * static_cast<float>(i);
            cars_.push_back(&box({1.8f, 1, 4},
                                 btTransform(btQuaternion(btVector3(0, 1, 0), -a),
                                             btVector3(kRadius * std::cos(a), 0.8f, kRadius * std::sin(a))),
                                 kDynamicGroup));
        }
        // Bullet refreshes its bounding boxes here; the index is told of the movement only
        // afterwards.
        world_.performDiscreteCollisionDetection();
        rays_.bodiesMoved();
    }
    ~Circuit() {
        // The world holds plain pointers, so the objects must leave it before the vectors free
        // them.
        for (auto& o : objects_) world_.removeCollisionObject(o.get());
    }

    btCollisionWorld& world() { return world_; }
    SolidRays& rays() { return rays_; }
    const btCollisionObject* car(int i) const { return cars_[static_cast<size_t>(i)]; }

private:
    // The collider must already have its size or mesh, because the shape is built from it here. A
    // shape that can't be built aborts the run.
    btCollisionObject& add(engine::ShapeCollider& collider, const btTransform& pose, int group) {
        auto entry = std::make_unique<ColliderEntry>();
        entry->collider = &collider;
        if (!buildShape(collider, engine::Vector3::one(), false, entry->shape)) std::abort();
        // Shape and object both point back at the record. It lives on the heap, so the address
        // survives growth of entries_.
        entry->shape.shape->setUserPointer(entry.get());
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(entry->shape.shape.get());
        object->setUserPointer(entry.get());
        object->setUserIndex(static_cast<int>(RecordKind::Collider));
        object->setWorldTransform(pose);
        world_.addCollisionObject(object.get(), group, collisionMask(group));
        entries_.push_back(std::move(entry));
        objects_.push_back(std::move(object));
        rays_.objectsChanged();
        return *objects_.back();
    }
    btCollisionObject& box(engine::Vector3 size, const btTransform& pose, int group) {
        auto& collider = engine_.createObject("Box").addComponent<engine::BoxCollider>();
        collider.setSize(size);
        return add(collider, pose, group);
    }
    void road() {
        auto mesh = std::make_shared<engine::CollisionMesh>();
        // One pair more than kRoadPoints: the modulo gives the last pair exactly the first pair's
        // position, which closes the ring without a gap.
        for (int i = 0; i <= kRoadPoints; ++i) {
            const float a = 2 * SIMD_PI * static_cast<float>(i % kRoadPoints) / kRoadPoints;
            for (float r : {kRadius - kRoadWidth / 2, kRadius + kRoadWidth / 2})
                mesh->vertices.push_back({r * std::cos(a), 0.02f, r * std::sin(a)});
        }
        for (int i = 0; i < kRoadPoints; ++i) {
            // Even indices are on the inner edge, odd ones on the outer. Segment 0 uses vertices 0
            // to 3 and gives triangles (0, 3, 2) and (0, 1, 3).
            const int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
            mesh->triangles.insert(mesh->triangles.end(), {a, d, c, a, b, d});
        }
        auto& collider = engine_.createObject("Road").addComponent<engine::MeshCollider>();
        collider.setMesh(mesh);
        add(collider, btTransform::getIdentity(), kStaticGroup);
    }

    // Members are destroyed in reverse order: objects before the records that own their shapes,
    // and the world before the broadphase and dispatcher it uses.
    engine::Engine engine_;
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &configuration_};
    SolidRays rays_{world_};
    std::vector<std::unique_ptr<ColliderEntry>> entries_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<btCollisionObject*> cars_;
};

void BM_WheelRays_IndexedVsWalk(benchmark::State& state) {
    Circuit circuit;
    // The fixed seed gives both arguments the same rays.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(0, 2 * SIMD_PI), across(-kRoadWidth / 2, kRoadWidth / 2);
    std::vector<btVector3> from;
    for (int i = 0; i < kRays; ++i) {
        const float a = angle(random), r = kRadius + across(random);
        from.emplace_back(r * std::cos(a), 0.7f, r * std::sin(a));
    }
    // Rays run from y = 0.7 to -0.2, so they reach the road at about 0.76 of their length and the
    // ground at about 0.78.
    const btVector3 down(0, -0.9f, 0);
    const bool walk = state.range(0) == 1;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) {
            RayResult hit;
            // Each ray leaves out one car in rotation, as a wheel's ray leaves out its own car.
            const btCollisionObject* ignored = circuit.car(i % 4);
            const btVector3& start = from[static_cast<size_t>(i)];
            hits += walk ? castSolidRay(circuit.world(), start, start + down, ignored, hit)
                         : circuit.rays().cast(start, start + down, ignored, hit);
        }
    }
    // Using the sum keeps the compiler from dropping the casts as dead code.
    benchmark::DoNotOptimize(hits);
    state.SetLabel(walk ? "Bullet's broadphase walk" : "indexed");
    // Seconds per ray; the table shows it in ns as "n".
    state.counters["per_ray"] =
        benchmark::Counter(kRays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WheelRays_IndexedVsWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
