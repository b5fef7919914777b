// The triangle-mesh ray index against Bullet's own tree walk: the same hits, bit for bit, in the
// same order, for rays of every kind (through corners and edges, along the axes, from the surface).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "mesh_ray_index.hpp"
#include "same_bits.hpp"

namespace {

using engine::physics_detail::MeshRayIndex;
using physicstest::sameBits;

// Bullet's triangle array keeps pointers into these vectors instead of copying them, so neither
// may grow after finish(). Returning a Mesh by value keeps the pointers good, as a moved vector
// hands over its buffer. Members are destroyed from the last up, so the shape goes before the
// array it reads, and the array before its data.
struct Mesh {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    btVector3 vertex(int i) const {
        const auto k = static_cast<size_t>(3 * i);
        return {vertices[k], vertices[k + 1], vertices[k + 2]};
    }
    int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
    void finish() {
        // Strides are the bytes from one triangle or vertex to the next; both arrays are packed,
        // so each stride is three elements.
        array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                             static_cast<int>(3 * sizeof(int)), vertexCount(),
                                                             vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
        // The constructor builds the tree at once, with quantized boxes (the `true`), so all
        // vertices and indices must be in by now.
        shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    }
};

// A closed road like the circuit's: a ring strip of quads split across, gently rolling.
Mesh ring(int points, float radius, float width) {
    Mesh m;
    // One pair more than `points`: the modulo puts the last pair exactly on the first, so the
    // strip closes without a gap. With 240 points there are 241 pairs and 480 triangles.
    for (int i = 0; i <= points; ++i) {
        const float a = 2 * SIMD_PI * static_cast<float>(i % points) / static_cast<float>(points);
        const float y = 0.02f + 0.3f * std::sin(3 * a);
        for (float r : {radius - width / 2, radius + width / 2})
            m.vertices.insert(m.vertices.end(), {r * std::cos(a), y, r * std::sin(a)});
    }
    for (int i = 0; i < points; ++i) {
        // Pairs are stored inner then outer, so a and b are this pair, c and d the next. For i = 0
        // the triangles are 0, 3, 2 and 0, 1, 3, sharing the diagonal 0-3.
        const int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        m.indices.insert(m.indices.end(), {a, d, c, a, b, d});
    }
    m.finish();
    return m;
}

// Bumpy ground, each square split along a random diagonal.
Mesh terrain(int cells, float size, std::mt19937& random) {
    Mesh m;
    std::uniform_real_distribution<float> height(-1.5f, 1.5f);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            m.vertices.insert(m.vertices.end(),
                              {size * static_cast<float>(x) / static_cast<float>(cells) - size / 2, height(random),
                               size * static_cast<float>(z) / static_cast<float>(cells) - size / 2});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Rows hold cells + 1 vertices, x running fastest. With 24 cells, x = 1 and z = 2 give
            // a = 51, b = 52, c = 76 and d = 77.
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            // Odd draws split along a-d, even ones along b-c; both ways wind the triangles alike.
            if (random() % 2) m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
            else m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    m.finish();
    return m;
}

// Every hit reported, and every triangle tested.
struct Recorder : btTriangleRaycastCallback {
    struct Hit {
        btScalar fraction;
        btVector3 normal;
        int triangle;
    };
    Recorder(const btVector3& from, const btVector3& to, btScalar threshold)
        : btTriangleRaycastCallback(from, to, kF_UseGjkConvexCastRaytest) {
        // The base class starts at 1; a lower limit makes it drop hits at or beyond that fraction.
        m_hitFraction = threshold;
    }
    void processTriangle(btVector3* triangle, int part, int index) override {
        // Noted before the base class tests the triangle, so misses count as tested too.
        tested.insert(index);
        btTriangleRaycastCallback::processTriangle(triangle, part, index);
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangle) override {
        hits.push_back({fraction, normal, triangle});
        // The returned value becomes m_hitFraction, so a later triangle is reported only if it is
        // closer. The list of hits therefore depends on the order in which triangles come, which
        // is how a changed order shows up.
        return fraction;
    }
    std::vector<Hit> hits;
    std::set<int> tested;
};

class MeshRayIndexTest : public ::testing::Test {
protected:
    // The seed is fixed, so a ray number in a failure message means the same ray on every run of
    // one build.
    std::mt19937 random{12345};
    int rays = 0;
    int raysHitting = 0;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    btVector3 near(const btVector3& p, float spread) {
        return p + btVector3(uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread));
    }

    void expectSameAsBullet(Mesh& mesh, MeshRayIndex& index, const btVector3& from, const btVector3& to,
                            btScalar threshold = 1) {
        // Each side gets its own recorder, since a cast lowers the recorder's m_hitFraction.
        Recorder bullet(from, to, threshold);
        mesh.shape->performRaycast(&bullet, from, to);
        Recorder ours(from, to, threshold);
        index.performRaycast(ours, from, to);
        ++rays;
        if (!bullet.hits.empty()) ++raysHitting;
        // Leaves only this ray's check, before the loop could index past the shorter list; castAll
        // goes on to the next ray.
        ASSERT_EQ(ours.hits.size(), bullet.hits.size()) << "ray " << rays;
        for (size_t i = 0; i < ours.hits.size(); ++i) {
            EXPECT_TRUE(sameBits(ours.hits[i].fraction, bullet.hits[i].fraction)) << "ray " << rays;
            EXPECT_TRUE(sameBits(ours.hits[i].normal, bullet.hits[i].normal)) << "ray " << rays;
            EXPECT_EQ(ours.hits[i].triangle, bullet.hits[i].triangle) << "ray " << rays;
        }
        // This covers misses as well: with no hit, both must still hold the threshold.
        EXPECT_TRUE(sameBits(ours.m_hitFraction, bullet.m_hitFraction)) << "ray " << rays;
        // The index tests no triangle the walk leaves out.
        for (int t : ours.tested) EXPECT_EQ(bullet.tested.count(t), 1u) << "ray " << rays << " triangle " << t;
    }

    // Rays of every kind about the mesh.
    void castAll(Mesh& mesh) {
        MeshRayIndex index;
        // On failure castAll returns with no ray cast, and the closing check on raysHitting in
        // each test fails too.
        ASSERT_TRUE(index.build(*mesh.shape));
        btVector3 low, high;
        mesh.shape->getAabb(btTransform::getIdentity(), low, high);
        auto anywhere = [&] {
            // The extra 2 above and below matters for the flat single triangle, whose box has next
            // to no height to start rays from.
            return btVector3(uniform(low.x(), high.x()), uniform(low.y() - 2, high.y() + 2),
                             uniform(low.z(), high.z()));
        };
        const int triangles = static_cast<int>(mesh.indices.size() / 3);
        auto corner = [&](int t, int k) { return mesh.vertex(mesh.indices[static_cast<size_t>(3 * t + k)]); };
        for (int i = 0; i < 3000; ++i) {
            // Short rays of any direction, and long ones (which may walk Bullet's tree).
            const btVector3 from = anywhere();
            const float length = i % 10 == 0 ? uniform(5, 200) : uniform(0.05f, 3);
            const btVector3 to = from + btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized() * length;
            expectSameAsBullet(mesh, index, from, to);
            // The same ray again with a random limit, as if something closer had already been hit.
            // In all castAll makes 3000 + 1000 + 3000 + 2 = 7002 casts.
            if (i % 3 == 0) expectSameAsBullet(mesh, index, from, to, uniform(0, 1));
        }
        for (int i = 0; i < 3000; ++i) {
            // Through a corner, a point of an edge or the middle of a triangle: straight down,
            // slanted, along the axes, and starting or ending on the surface.
            const int t = static_cast<int>(random() % static_cast<unsigned>(triangles));
            // Both draws can pick the same corner; the edge cases below then aim at that corner.
            const btVector3 a = corner(t, static_cast<int>(random() % 3)),
                            b = corner(t, static_cast<int>(random() % 3));
            btVector3 target;
            // Four targets here and five directions below share no factor, so i runs through all
            // 20 pairings, 150 times each.
            switch (i % 4) {
                case 0: target = a; break;
                case 1: target = a.lerp(b, uniform(0, 1)); break;
                case 2: target = a.lerp(b, 0.5f); break;
                default: target = (corner(t, 0) + corner(t, 1) + corner(t, 2)) / 3; break;
            }
            const float h = uniform(0.1f, 2);
            switch (i % 5) {
                case 0:
                    expectSameAsBullet(mesh, index, target + btVector3(0, h, 0), target - btVector3(0, h, 0));
                    break;
                case 1: expectSameAsBullet(mesh, index, near(target, h), target * 2 - near(target, h)); break;
                case 2:
                    expectSameAsBullet(mesh, index, target + btVector3(h, 0, 0), target - btVector3(h, 0, 0));
                    break;
                case 3: expectSameAsBullet(mesh, index, target, target - btVector3(0, h, 0)); break;
                // A hit at the very end lies at fraction 1, just where the limit is, so rounding
                // decides whether it counts.
                default: expectSameAsBullet(mesh, index, target + btVector3(0, h, 0), target); break;
            }
        }
        // Degenerate rays: a point, and one that never moves along two axes.
        const btVector3 p = corner(0, 0);
        expectSameAsBullet(mesh, index, p, p);
        expectSameAsBullet(mesh, index, p + btVector3(0, 1, 0), p + btVector3(0, 1e-9f, 0));
    }
};

TEST_F(MeshRayIndexTest, RingRoadGivesBulletsHits) {
    Mesh mesh = ring(240, 150, 12);
    castAll(mesh);
    EXPECT_GT(raysHitting, rays / 5);
}

TEST_F(MeshRayIndexTest, BumpyTerrainGivesBulletsHits) {
    // The heights are drawn from the same generator as the rays, so a change to the terrain's
    // draws changes the rays that follow.
    Mesh mesh = terrain(24, 60, random);
    castAll(mesh);
    EXPECT_GT(raysHitting, rays / 3);
}

TEST_F(MeshRayIndexTest, SingleTriangleGivesBulletsHits) {
    Mesh mesh;
    mesh.vertices = {-1, 0, -1, 1, 0, -1, 0, 0, 1};
    mesh.indices = {0, 1, 2};
    mesh.finish();
    castAll(mesh);
    // One triangle fills little of the space the rays start in, so no share of hits is asked for,
    // only that some ray hit.
    EXPECT_GT(raysHitting, 0);
}

}  // namespace
