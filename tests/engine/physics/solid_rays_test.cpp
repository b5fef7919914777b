// The world's indexed ray casts against Bullet's broadphase walk over the same objects: the same
// answers, bit for bit, while objects move, switch off, come and go, and when two colliders tie.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "ray_query.hpp"
#include "same_bits.hpp"
#include "world_records.hpp"

namespace {

using namespace engine::physics_detail;
using engine::Vector3;
using physicstest::sameBits;

// The objects live in a bare Bullet world that both casts read, so a difference in the answers
// comes from the casts themselves. Calls have an order to keep: add, move or remove objects, tell
// `rays` with objectsChanged(), then step() before casting.
class SolidRaysTest : public ::testing::Test {
protected:
    engine::Engine engine;  // holds the collider components; no physics world of its own
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    // Built from the three members above, which must therefore come first; `rays` refers to the
    // world and comes after it.
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    SolidRays rays{world};
    // Held by pointer because shapes and objects keep the entry's address, which must not change
    // as the vector grows. An entry and its object share the same index in the two vectors.
    std::vector<std::unique_ptr<ColliderEntry>> entries;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::mt19937 random{2024};
    int casts = 0;
    int hits = 0;

    ~SolidRaysTest() override {
        // The objects are declared after the world and so are destroyed before it; left in, they
        // would be dangling pointers when the world's destructor walks its list. An object a test
        // has already taken out has no broadphase handle and is skipped.
        for (auto& o : objects)
            if (o->getBroadphaseHandle()) world.removeCollisionObject(o.get());
    }

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

    btCollisionObject& add(engine::ShapeCollider& collider, const btTransform& pose, int group) {
        auto entry = std::make_unique<ColliderEntry>();
        entry->collider = &collider;
        EXPECT_TRUE(buildShape(collider, Vector3::one(), false, entry->shape));
        // Moving the unique_ptr into `entries` later leaves the entry where it is, so this address
        // stays good.
        entry->shape.shape->setUserPointer(entry.get());
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(entry->shape.shape.get());
        object->setUserPointer(entry.get());
        object->setUserIndex(static_cast<int>(RecordKind::Collider));
        object->setWorldTransform(pose);
        world.addCollisionObject(object.get(), group, collisionMask(group));
        entries.push_back(std::move(entry));
        objects.push_back(std::move(object));
        rays.objectsChanged();
        return *objects.back();
    }

    btCollisionObject& box(Vector3 size, const btTransform& pose, int group = kStaticGroup) {
        auto& collider = engine.createObject("Box").addComponent<engine::BoxCollider>();
        collider.setSize(size);
        return add(collider, pose, group);
    }

    btCollisionObject& road(int points, float radius, float width) {
        auto mesh = std::make_shared<engine::CollisionMesh>();
        for (int i = 0; i <= points; ++i) {
            // As the modulo brings the last pair back onto the first, the road closes; its height
            // runs from -0.18 to 0.22, partly below the ground box's top at 0.
            const float a = 2 * SIMD_PI * static_cast<float>(i % points) / static_cast<float>(points);
            for (float r : {radius - width / 2, radius + width / 2})
                mesh->vertices.push_back({r * std::cos(a), 0.02f + 0.2f * std::sin(2 * a), r * std::sin(a)});
        }
        for (int i = 0; i < points; ++i) {
            const int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
            mesh->triangles.insert(mesh->triangles.end(), {a, d, c, a, b, d});
        }
        auto& collider = engine.createObject("Road").addComponent<engine::MeshCollider>();
        collider.setMesh(mesh);
        return add(collider, btTransform::getIdentity(), kStaticGroup);
    }

    btTransform somewhere(float spread, float height) {
        btQuaternion turn(btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized(), uniform(0, 3));
        // The height is that of the centre, so larger boxes can reach into the ground.
        return btTransform(turn, btVector3(uniform(-spread, spread), uniform(0, height), uniform(-spread, spread)));
    }

    void expectSameAsBullet(const btVector3& from, const btVector3& to, const btCollisionObject* ignored) {
        RayResult bullet, ours;
        const bool bulletHit = castSolidRay(world, from, to, ignored, bullet);
        const bool ourHit = rays.cast(from, to, ignored, ours);
        ++casts;
        ASSERT_EQ(ourHit, bulletHit) << "cast " << casts;
        // Both missed, so there are no results to compare; only casts that hit count towards
        // `hits`.
        if (!bulletHit) return;
        ++hits;
        EXPECT_TRUE(sameBits(ours.fraction, bullet.fraction)) << "cast " << casts;
        EXPECT_TRUE(sameBits(ours.point, bullet.point)) << "cast " << casts;
        EXPECT_TRUE(sameBits(ours.normal, bullet.normal)) << "cast " << casts;
        EXPECT_EQ(ours.collider, bullet.collider) << "cast " << casts;
        EXPECT_EQ(ours.object, bullet.object) << "cast " << casts;
    }

    // Wheel-like rays down onto the road, rays at each of `aimedAt`, and rays of any direction
    // and length.
    void castMany(int count, const std::vector<btCollisionObject*>& aimedAt = {},
                  const btCollisionObject* ignored = nullptr) {
        for (const btCollisionObject* target : aimedAt)
            for (int i = 0; i < 4; ++i) {
                const btVector3 at = target->getWorldTransform().getOrigin() +
                                     btVector3(uniform(-1, 1), uniform(-0.5f, 0.5f), uniform(-1, 1));
                const btVector3 from = at + btVector3(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
                // The ray passes through `at` and goes on by up to the same distance again, so it
                // can end inside the target or beyond it.
                expectSameAsBullet(from, at + (at - from) * uniform(0, 1), ignored);
            }
        for (int i = 0; i < count; ++i) {
            // This band is wider than the road, which covers radii 144 to 156, so some rays land
            // on the barriers or beside the road.
            const float a = uniform(0, 2 * SIMD_PI), r = uniform(140, 160);
            const btVector3 wheel(r * std::cos(a), uniform(0.2f, 1.2f), r * std::sin(a));
            // Some of these stop short: from 1.2 with a length of 0.3 the ray ends at 0.9, above
            // the road.
            expectSameAsBullet(wheel, wheel - btVector3(0, uniform(0.3f, 1.5f), 0), ignored);
            const btVector3 from(uniform(-170, 170), uniform(-0.5f, 4), uniform(-170, 170));
            // The direction is not normalized, so this is a scale and the ray can be up to about
            // 1.7 times as long. One in 20 is long enough to cross much of the scene.
            const float length = i % 20 == 0 ? uniform(20, 400) : uniform(0.1f, 6);
            expectSameAsBullet(from, from + btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) * length,
                               ignored);
        }
    }

    // Bullet updates boxes and moves proxies between its two trees as a step does.
    void step() {
        world.performDiscreteCollisionDetection();
        // Comes after Bullet's own update, so that `rays` sees the poses and boxes the walk will
        // use.
        rays.bodiesMoved();
    }
};

TEST_F(SolidRaysTest, GivesTheBroadphaseWalksAnswers) {
    box({400, 0.1f, 400}, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.05f, 0)));
    road(200, 150, 12);
    // Barriers along the road, some boxes lying about, a trigger that rays pass through.
    for (int i = 0; i < 120; ++i) {
        const float a = 2 * SIMD_PI * static_cast<float>(i) / 120;
        // Turning by -a lays the box's long z side along the circle. At radius 158.5 the spacing
        // is about 8.3, so boxes 8.5 long overlap their neighbours a little.
        for (float r : {141.5f, 158.5f})
            box({1, 1.2f, 8.5f},
                btTransform(btQuaternion(btVector3(0, 1, 0), -a), btVector3(r * std::cos(a), 0.6f, r * std::sin(a))));
    }
    for (int i = 0; i < 40; ++i) box({uniform(0.5f, 5), uniform(0.5f, 5), uniform(0.5f, 5)}, somewhere(160, 3));
    box({14, 3, 2}, btTransform(btQuaternion::getIdentity(), btVector3(150, 1.5f, 0)), kStaticTriggerGroup);
    // Cars: boxes in the bodies' group that move between casts.
    std::vector<btCollisionObject*> cars;
    for (int i = 0; i < 12; ++i) cars.push_back(&box({1.8f, 1, 4}, somewhere(160, 1), kDynamicGroup));

    step();
    castMany(400, cars);
    for (int round = 0; round < 12; ++round) {
        for (btCollisionObject* car : cars) {
            car->setWorldTransform(somewhere(160, 1));
            // Setting the transform alone leaves the old box in the broadphase, and the walk would
            // look for the car where it was.
            world.updateSingleAabb(car);
        }
        step();
        // With 12 rounds and 12 cars each car is ignored once. It is still aimed at, so those rays
        // must go through it to whatever lies behind.
        castMany(200, cars, cars[static_cast<size_t>(round) % cars.size()]);
        if (round == 4) {
            // A static collider moves, another is switched off.
            objects[5]->setWorldTransform(somewhere(150, 1));
            world.updateSingleAabb(objects[5].get());
            rays.objectsChanged();
            // The object stays in the Bullet world and no objectsChanged() follows, so both casts
            // have to leave it out by the collider's own state.
            entries[7]->collider->setEnabled(false);
        }
        if (round == 8) {
            // It stays in `objects`, so the other indices still hold.
            world.removeCollisionObject(objects[9].get());
            rays.objectsChanged();
        }
    }
    // Guards against a scene the rays mostly miss, where equal answers would prove little. There
    // are 848 casts in the first batch and 448 in each round, 6224 in all.
    EXPECT_GT(hits, casts / 3);
}

TEST_F(SolidRaysTest, TwoCollidersAtTheSameFractionGoTheWalksWay) {
    const btTransform pose(btQuaternion::getIdentity(), btVector3(3, 0.5f, 2));
    box({2, 1, 2}, pose);
    box({2, 1, 2}, pose);
    // Three boxes in one place, the last in another group: every ray meets them at the same
    // fraction, so which collider is reported depends on how ties are settled.
    box({2, 1, 2}, pose, kDynamicGroup);
    step();
    for (int i = 0; i < 200; ++i) {
        // Starts stay 0.2 inside the top face's edges. From y = 3 down 4 to -1, the top at y = 1
        // is met halfway, so each cast must hit.
        const btVector3 from(uniform(2.2f, 3.8f), 3, uniform(1.2f, 2.8f));
        expectSameAsBullet(from, from - btVector3(0, 4, 0), nullptr);
    }
    EXPECT_EQ(hits, casts);
}

}  // namespace
