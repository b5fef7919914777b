#include "scenes/circuit_builder.hpp"

#include <cassert>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/render/backdrop.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "engine/render/texture.hpp"
#include "race/vehicles/path.hpp"
#include "scenes/billboard_builder.hpp"
#include "scenes/dressing_builder.hpp"
#include "scenes/look.hpp"
#include "scenes/placement_builder.hpp"

namespace scenes {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kBarrierGap = 3.0f;     // from the road's edge to the barrier
constexpr float kBarrierHeight = 2.0f;  // above a car's roof, so no car climbs over it
constexpr float kBarrierThickness = 1.0f;
constexpr int kBarrierSamples = 4;          // track points per barrier box
constexpr float kWallBend = 0.9962f;        // cosine of the turn (5 degrees) between a wall's points
constexpr float kWallStraight = 40.0f;      // metres at most between a wall's points
constexpr float kPathNodeSpacing = 14.0f;   // metres between AI path nodes
constexpr float kPathNodeHeight = 0.6f;     // car origins ride about this high
constexpr float kBillboardMargin = 3.0f;    // from the barrier to the nearest a billboard may come
constexpr float kBillboardLead = 20.0f;     // a billboard faces the road this far before it
constexpr float kBillboardKeepout = 10.0f;  // scenery keeps this far from a billboard's foot

// Asphalt with white edge lines and a dashed centre line; u runs across the road, v along it.
std::shared_ptr<engine::Texture> asphalt() {
    constexpr int kAcross = 64, kAlong = 64;
    auto t = std::make_shared<engine::Texture>(kAcross, kAlong);
    for (int y = 0; y < kAlong; ++y)
        for (int x = 0; x < kAcross; ++x) {
            bool edge = x == 2 || x == kAcross - 3;
            bool dash = (x == kAcross / 2 - 1 || x == kAcross / 2) && (y % 32) < 16;
            float g = 0.24f + 0.04f * static_cast<float>((x * 7 + y * 13) % 5) / 4.0f;
            t->setPixel(x, y, edge || dash ? Color{0.92f, 0.92f, 0.88f, 1} : Color{g, g, g + 0.01f, 1});
        }
    t->apply();
    return t;
}

// The distant hills' green, a little darker than the grass under the haze.
constexpr Color kHills{0.30f, 0.42f, 0.26f, 1};

// A ring of low hills round the origin, radius 1 in x and z, heights in metres; its faces look
// inwards. Two layers of sines, so the skyline never repeats within a turn.
std::shared_ptr<engine::Mesh> hillRing() {
    constexpr int kSegments = 160;
    constexpr float kFoot = -30;
    std::vector<Vector3> vertices, normals;
    std::vector<int> triangles;
    for (int i = 0; i <= kSegments; ++i) {
        const float a = static_cast<float>(i) / kSegments * 2 * engine::kPi;
        const float h = 38 + 22 * std::sin(3 * a + 0.7f) + 13 * std::sin(7 * a + 2.1f) + 7 * std::sin(13 * a + 0.3f) +
                        3 * std::sin(29 * a + 1.3f);
        const Vector3 inward{-std::cos(a), 0, -std::sin(a)};
        vertices.push_back({std::cos(a), kFoot, std::sin(a)});
        vertices.push_back({std::cos(a), h, std::sin(a)});
        normals.push_back((inward + Vector3{0, 0.6f, 0}).normalized());
        normals.push_back((inward + Vector3{0, 0.9f, 0}).normalized());
    }
    for (int i = 0; i < kSegments; ++i) {
        const int b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        triangles.insert(triangles.end(), {b0, t0, t1, b0, t1, b1});
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "hills";
    mesh->setVertices(std::move(vertices));
    static_cast<void>(mesh->setTriangles(std::move(triangles)));
    mesh->setNormals(std::move(normals));
    return mesh;
}

// A strip following the track between lateral offsets `inner` and `outer` (metres left of the
// centre), at height `y`; u runs across, v along the track every `vRepeat` metres.
std::shared_ptr<engine::Mesh> strip(const CircuitTrack& track, float inner, float outer, float y, float vRepeat,
                                    const std::vector<bool>* include = nullptr) {
    std::vector<Vector3> verts;
    std::vector<Vector2> uv;
    std::vector<int> tris;
    const size_t n = track.size();
    const float step = track.step();
    for (size_t i = 0; i <= n; ++i) {
        size_t k = i % n;
        Vector3 c = track.centre[k] + Vector3{0, y, 0};
        verts.push_back(c + track.left[k] * inner);
        verts.push_back(c + track.left[k] * outer);
        float v = static_cast<float>(i) * step / vRepeat;
        uv.push_back({0, v});
        uv.push_back({1, v});
    }
    for (size_t i = 0; i < n; ++i) {
        if (include && !(*include)[i]) continue;
        int a = static_cast<int>(2 * i), b = a + 1, c = a + 2, d = a + 3;
        // Clockwise seen from above whichever side is inner.
        if (outer > inner) tris.insert(tris.end(), {a, d, c, a, b, d});
        else tris.insert(tris.end(), {a, c, d, a, d, b});
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->setVertices(std::move(verts));
    [[maybe_unused]] const bool inRange = mesh->setTriangles(std::move(tris));
    assert(inRange && "the strip's triangles index its own vertices");
    mesh->setUV(std::move(uv));
    mesh->recalculateNormals();
    return mesh;
}

// The wall's look: white with a red band at the top, u along the wall, v up it.
std::shared_ptr<engine::Texture> barrierFace() {
    constexpr int kAlong = 8, kUp = 8;
    auto t = std::make_shared<engine::Texture>(kAlong, kUp);
    for (int y = 0; y < kUp; ++y)
        for (int x = 0; x < kAlong; ++x) {
            const bool band = y >= kUp - 2;
            const bool joint = x == 0;
            Color c = band ? Color{0.8f, 0.12f, 0.1f, 1} : Color{0.9f, 0.9f, 0.92f, 1};
            if (joint) c = Color{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1};
            t->setPixel(x, y, c);
        }
    t->filterMode = engine::FilterMode::Point;
    t->apply();
    return t;
}

// A wall following the track between lateral offsets `near` (the road side) and `far`, `height`
// tall: the face towards the road, the top and the back, each with its own vertices and normals
// so the edges stay sharp. The faces are wound so they are seen from outside the wall.
std::shared_ptr<engine::Mesh> wall(const CircuitTrack& track, float near, float far, float height, float uRepeat) {
    std::vector<Vector3> verts;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<int> tris;
    const size_t n = track.size();
    const float step = track.step();
    const Vector3 up{0, height, 0};
    // The points the wall bends at: where it has turned by a little since the last one, or has run
    // straight for a while. Straights take few.
    std::vector<size_t> kept{0};
    for (size_t i = 1; i < n; ++i) {
        const size_t last = kept.back();
        if (Vector3::dot(track.left[last], track.left[i]) < kWallBend ||
            static_cast<float>(i - last) * step >= kWallStraight)
            kept.push_back(i);
    }
    kept.push_back(n);
    // Each face: two rows of points round the loop, lower edge `from`, upper edge `to`.
    auto face = [&](float fromOffset, float fromHeight, float toOffset, float toHeight, float outward, bool isTop) {
        const int base = static_cast<int>(verts.size());
        for (const size_t i : kept) {
            const size_t k = i % n;
            const Vector3 side = track.left[k] * outward;
            const Vector3 normal = isTop ? Vector3::up() : side;
            verts.push_back(track.centre[k] + track.left[k] * fromOffset + up * fromHeight);
            verts.push_back(track.centre[k] + track.left[k] * toOffset + up * toHeight);
            normals.push_back(normal);
            normals.push_back(normal);
            const float u = static_cast<float>(i) * step / uRepeat;
            uv.push_back({u, isTop ? 0.8f : 0});
            uv.push_back({u, isTop ? 0.9f : 1});
        }
        for (size_t j = 0; j + 1 < kept.size(); ++j) {
            const int a = base + static_cast<int>(2 * j), b = a + 1, c = a + 2, d = a + 3;
            const Vector3 facing = isTop ? Vector3::up() : track.left[kept[j]] * outward;
            const Vector3 winding = Vector3::cross(verts[static_cast<size_t>(c)] - verts[static_cast<size_t>(a)],
                                                   verts[static_cast<size_t>(b)] - verts[static_cast<size_t>(a)]);
            if (Vector3::dot(winding, facing) > 0) tris.insert(tris.end(), {a, c, b, b, c, d});
            else tris.insert(tris.end(), {a, b, c, b, d, c});
        }
    };
    const float towardsRoad = near < far ? -1.0f : 1.0f;  // along `left`
    face(near, 0, near, 1, towardsRoad, false);
    face(near, 1, far, 1, 1, true);
    face(far, 0, far, 1, -towardsRoad, false);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->setVertices(std::move(verts));
    [[maybe_unused]] const bool inRange = mesh->setTriangles(std::move(tris));
    assert(inRange && "the wall's triangles index its own vertices");
    mesh->setNormals(std::move(normals));
    mesh->setUV(std::move(uv));
    return mesh;
}

// Solid walls along both edges: boxes along the track for the colliders (each a little longer
// than its stretch, so neighbours overlap and leave no gap at a bend), one mesh per side to see.
void buildBarriers(engine::Engine& e, engine::GameObject& root, const CircuitTrack& track) {
    auto& barriers = e.createObject("Barriers", &root);
    const size_t n = track.size();
    const float offset = track.roadWidth * 0.5f + kBarrierGap + kBarrierThickness * 0.5f;
    auto material = makeMaterial("barrier", Color::white(), barrierFace());
    for (float side : {1.0f, -1.0f}) {
        for (size_t i = 0; i < n; i += kBarrierSamples) {
            size_t j = track.ahead(i, kBarrierSamples);
            Vector3 a = track.centre[i] + track.left[i] * (offset * side);
            Vector3 b = track.centre[j] + track.left[j] * (offset * side);
            Vector3 along = b - a;
            auto& box = e.createObject(fmt::format("Barrier {}", i), &barriers);
            box.transform().setPosition((a + b) * 0.5f + Vector3{0, kBarrierHeight * 0.5f, 0});
            box.transform().setRotation(engine::Quaternion::lookRotation(along));
            box.addComponent<engine::BoxCollider>().setSize(
                {kBarrierThickness, kBarrierHeight, along.magnitude() + 0.6f});
        }
        const float nearEdge = (offset - kBarrierThickness * 0.5f) * side,
                    farEdge = (offset + kBarrierThickness * 0.5f) * side;
        auto& look = e.createObject(side > 0 ? "Barrier Wall Left" : "Barrier Wall Right", &barriers);
        show(look, wall(track, nearEdge, farEdge, kBarrierHeight, 4), material);
    }
}

void buildPath(engine::Engine& e, CircuitObjects& out, const CircuitTrack& track) {
    auto& path = e.createObject("Path", out.root);
    path.addComponent<Path>();
    const size_t every = track.pointsFor(kPathNodeSpacing);
    int number = 0;
    // Start a little ahead of the line so the first node lies in front of the grid.
    for (size_t i = every; i < track.size() + every; i += every) {
        size_t k = i % track.size();
        auto& node = e.createObject(fmt::format("Node {}", number++), &path);
        node.transform().setPosition(track.centre[k] + Vector3{0, kPathNodeHeight, 0});
    }
    out.path = &path;
}

struct Spot {
    Vector3 foot;
    Vector3 facing;  // level, unit, towards the cars coming up to it
};

// On its side of the road, beyond the barrier by a margin and half its width (so no end of a
// turned board reaches the barrier), facing the cars coming up to it.
Spot besideRoad(const CircuitTrack& track, float at, RoadSide roadSide, float width) {
    const size_t i = track.atFraction(at);
    // Outside of a bend: left of a right-hand turn.
    float side = track.turn[i] > 0 ? 1.0f : -1.0f;
    if (roadSide == RoadSide::Left) side = 1;
    else if (roadSide == RoadSide::Right) side = -1;
    const float offset = track.roadWidth * 0.5f + kBarrierGap + kBarrierThickness + kBillboardMargin + width * 0.5f;
    const Vector3 foot = track.centre[i] + track.left[i] * (side * offset);
    Vector3 facing = track.centre[track.ahead(i, -static_cast<long>(track.pointsFor(kBillboardLead)))] - foot;
    facing.y = 0;
    return {foot, facing.normalized()};
}

void buildBillboards(engine::Engine& e, CircuitObjects& out, const CircuitTrack& track,
                     const std::vector<BillboardData>& billboards) {
    auto& stands = e.createObject("Billboards", out.root);
    for (const BillboardData& b : billboards) {
        const Spot spot = besideRoad(track, b.at, b.side, billboardSize(b.size).x);
        out.billboards.push_back(&placeBillboard(e, stands, b.size, spot.foot, spot.facing, b.bidfloor));
    }
}

void buildPlacements(engine::Engine& e, CircuitObjects& out, const CircuitTrack& track,
                     const std::vector<PlacementData>& placements) {
    if (placements.empty()) return;
    auto& group = e.createObject("Native Placements", out.root);
    for (const PlacementData& p : placements) {
        const bool screen = p.kind == PlacementKind::Screen;
        const Spot spot = besideRoad(track, p.at, p.side, screen ? 8.4f : 7.6f);
        out.placements.push_back(screen ? &placeScreen(e, group, spot.foot, spot.facing, p.adUnitId)
                                        : &placeSign(e, group, spot.foot, spot.facing, p.adUnitId));
    }
}

// The circuit file's scenery, clear of the billboards and placements and beyond the barriers.
void buildScenery(engine::Engine& e, CircuitObjects& out, const CircuitTrack& track, const DressingData& dressing) {
    std::vector<Keepout> keepouts;
    for (engine::GameObject* slot : out.billboards)  // on its stand
        keepouts.push_back({slot->transform().parent()->position(), kBillboardKeepout});
    for (engine::GameObject* placement : out.placements)
        keepouts.push_back({placement->transform().position(), kBillboardKeepout});
    buildDressing(e, *out.root, track, dressing, out.corners, std::move(keepouts),
                  track.roadWidth * 0.5f + kBarrierGap + kBarrierThickness + 0.5f);
}

}  // namespace

engine::GameObject& triggerAcross(engine::Engine& e, engine::GameObject* parent, const CircuitTrack& track,
                                  size_t index, const char* name, const char* tag, float depth) {
    auto& obj = e.createObject(name, parent);
    obj.setTag(tag);
    obj.transform().setPosition(track.centre[index] + Vector3{0, 1.5f, 0});
    obj.transform().setRotation(engine::Quaternion::lookRotation(track.forward[index]));
    auto& box = obj.addComponent<engine::BoxCollider>();
    box.setSize({track.roadWidth + 2 * kBarrierGap, 3, depth});
    box.setTrigger(true);
    return obj;
}

CircuitObjects buildCircuit(engine::Engine& e, const CircuitTrack& track, const CircuitData& data) {
    CircuitObjects out;
    out.root = &e.createObject("Circuit");
    out.corners = findCorners(track, 0.8f, 10);

    auto& ground = e.createObject("Grass", out.root);
    ground.setTag("ground");
    ground.transform().setPosition({0, -0.05f, 0});
    auto grassTex = std::make_shared<engine::Texture>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            grassTex->setPixel(x, y, (x + y) % 2 ? Color{0.28f, 0.55f, 0.22f, 1} : Color{0.31f, 0.6f, 0.25f, 1});
    grassTex->apply();
    show(ground, engine::primitives::plane(2000, 2000, 8), makeMaterial("grass", Color::white(), grassTex));
    ground.addComponent<engine::BoxCollider>().setSize({2000, 0.1f, 2000});

    // The hills on the horizon, round whichever camera looks out at the sky.
    auto& hills = e.createObject("Hills", out.root);
    show(hills, hillRing(), makeMaterial("hills", kHills));
    hills.addComponent<engine::Backdrop>();

    auto& road = e.createObject("Road", out.root);
    road.setTag("ground");
    const float half = track.roadWidth * 0.5f;
    auto roadMesh = strip(track, half, -half, 0.02f, 8);
    show(road, roadMesh, makeMaterial("asphalt", Color::white(), asphalt()));
    auto collision = std::make_shared<engine::CollisionMesh>();
    collision->vertices = roadMesh->vertices();
    collision->triangles = roadMesh->triangles();
    road.addComponent<engine::MeshCollider>().setMesh(collision);
    out.road = &road;

    // Kerbs on the inside and outside of each corner.
    std::vector<bool> inCorner(track.size(), false);
    for (const Corner& c : out.corners)
        for (size_t i = c.entry;; i = track.ahead(i, 1)) {
            inCorner[i] = true;
            if (i == c.exit) break;
        }
    auto kerbTex = std::make_shared<engine::Texture>(1, 2);  // red and white along the road
    kerbTex->setPixel(0, 0, {0.85f, 0.1f, 0.1f, 1});
    kerbTex->setPixel(0, 1, {0.95f, 0.95f, 0.95f, 1});
    kerbTex->filterMode = engine::FilterMode::Point;
    kerbTex->apply();
    auto kerbMat = makeMaterial("kerb", Color::white(), kerbTex);
    for (float side : {1.0f, -1.0f}) {
        auto& kerb = e.createObject(side > 0 ? "Kerb Left" : "Kerb Right", out.root);
        show(kerb, strip(track, half * side, (half + 1.2f) * side, 0.04f, 2, &inCorner), kerbMat);
    }

    auto& startLine = e.createObject("Start Line", out.root);
    startLine.transform().setPosition(track.centre[0] + Vector3{0, 0.03f, 0});
    startLine.transform().setRotation(engine::Quaternion::lookRotation(track.forward[0]));
    show(startLine, engine::primitives::plane(track.roadWidth, 1.5f),
         makeMaterial("start line", Color::white(), stripes(Color::black(), Color::white(), 7)));

    buildBarriers(e, *out.root, track);
    buildPath(e, out, track);
    buildBillboards(e, out, track, data.billboards);
    buildPlacements(e, out, track, data.placements);
    buildScenery(e, out, track, data.dressing);

    // Two columns, the rows 12 m apart behind the line: room for a car behind to pull out at GO.
    for (int slot = 0; slot < 4; ++slot) {
        size_t at = track.ahead(0, -static_cast<long>(track.pointsFor(6.0f + 12.0f * static_cast<float>(slot))));
        float lateral = (slot % 2 == 0 ? 1.0f : -1.0f) * track.roadWidth * 0.22f;
        out.grid.push_back({track.centre[at] + track.left[at] * lateral + Vector3{0, 0.6f, 0},
                            engine::Quaternion::lookRotation(track.forward[at])});
    }
    return out;
}

}  // namespace scenes
