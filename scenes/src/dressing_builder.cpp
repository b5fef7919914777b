#include "scenes/dressing_builder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/primitives.hpp"
#include "scenes/look.hpp"
#include "scenes/palette.hpp"

namespace scenes {

using engine::Color;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::primitives::FacetBuilder;

namespace {

// A small generator of its own, so the scenery stands where its seed says whatever else draws on
// the engine's random numbers.
class Scatter {
public:
    explicit Scatter(unsigned seed) : state_(seed * 2654435761u + 0x9e3779b9u) {
        if (state_ == 0) state_ = 1;
    }
    float next() {  // 0 to 1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) / 16777216.0f;
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state_;
};

// The track's centre points in a grid of square cells, to ask how near the road a spot is.
class NearTrack {
public:
    explicit NearTrack(const CircuitTrack& track) {
        for (const Vector3& p : track.centre) cells_[key(cell(p.x), cell(p.z))].push_back(p);
    }
    // No centre point lies within `distance` of p.
    bool clear(Vector3 p, float distance) const {
        const int reach = static_cast<int>(std::ceil(distance / kCell));
        const int cx = cell(p.x), cz = cell(p.z);
        for (int x = cx - reach; x <= cx + reach; ++x)
            for (int z = cz - reach; z <= cz + reach; ++z) {
                const auto found = cells_.find(key(x, z));
                if (found == cells_.end()) continue;
                for (const Vector3& c : found->second)
                    if ((c.x - p.x) * (c.x - p.x) + (c.z - p.z) * (c.z - p.z) < distance * distance) return false;
            }
        return true;
    }

private:
    static constexpr float kCell = 20;
    static int cell(float v) { return static_cast<int>(std::floor(v / kCell)); }
    static std::int64_t key(int x, int z) {
        return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
    }
    std::unordered_map<std::int64_t, std::vector<Vector3>> cells_;
};

bool outsideKeepouts(const std::vector<Keepout>& keepouts, Vector3 p, float radius) {
    return std::all_of(keepouts.begin(), keepouts.end(), [&](const Keepout& k) {
        const float dx = k.centre.x - p.x, dz = k.centre.z - p.z, r = k.radius + radius;
        return dx * dx + dz * dz >= r * r;
    });
}

Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

struct Theme {
    Color trunk, leaves, leavesTop, accent, seats, roof, wall, band, glass, steel;
    Color containers[3];
    bool pines;
};

Theme themeOf(DressingTheme t) {
    if (t == DressingTheme::Harbour)
        return {{0.3f, 0.2f, 0.12f, 1},
                {0.1f, 0.3f, 0.16f, 1},
                {0.14f, 0.38f, 0.2f, 1},
                {0.9f, 0.35f, 0.08f, 1},
                {0.78f, 0.16f, 0.12f, 1},
                {0.55f, 0.57f, 0.6f, 1},
                {0.62f, 0.64f, 0.66f, 1},
                {0.9f, 0.45f, 0.1f, 1},
                {0.12f, 0.2f, 0.3f, 1},
                {0.95f, 0.72f, 0.1f, 1},
                {{0.7f, 0.18f, 0.12f, 1}, {0.12f, 0.32f, 0.62f, 1}, {0.1f, 0.5f, 0.45f, 1}},
                true};
    return {{0.36f, 0.24f, 0.14f, 1},
            {0.2f, 0.45f, 0.16f, 1},
            {0.3f, 0.55f, 0.2f, 1},
            {0.12f, 0.32f, 0.8f, 1},
            {0.16f, 0.36f, 0.78f, 1},
            {0.93f, 0.93f, 0.95f, 1},
            {0.9f, 0.9f, 0.88f, 1},
            {0.12f, 0.3f, 0.75f, 1},
            {0.12f, 0.2f, 0.3f, 1},
            {0.35f, 0.36f, 0.4f, 1},
            {{0.7f, 0.18f, 0.12f, 1}, {0.12f, 0.32f, 0.62f, 1}, {0.1f, 0.5f, 0.45f, 1}},
            false};
}

// A container's ribs: how many on each long side, how wide, how dark beside the walls, and the
// share of a long side they cover.
constexpr int kContainerRibs = 9;
constexpr float kRibWidth = 0.18f, kRibShade = 0.7f;
constexpr float kRibShare = kContainerRibs * kRibWidth / 12.2f;

// Every colour the scenery uses, and the two pictures: a chequered banner and a crowd.
struct Swatches {
    Vector2 trunk, leaves, leavesTop, tyreBlack, tyreWhite, tyreRed, accent, housing, lamp, seats, roof, wall, band,
        door, glass, steel, concrete, container[3], containerDark[3], containerRibbed[3];
};
constexpr int kChequer = 0;
constexpr int kCrowd = 1;

Swatches paintPalette(Palette& p, const Theme& t, Scatter& scatter) {
    Swatches s;
    s.trunk = p.add(t.trunk);
    s.leaves = p.add(t.leaves);
    s.leavesTop = p.add(t.leavesTop);
    s.tyreBlack = p.add({0.07f, 0.07f, 0.08f, 1});
    s.tyreWhite = p.add({0.92f, 0.92f, 0.92f, 1});
    s.tyreRed = p.add({0.8f, 0.1f, 0.1f, 1});
    s.accent = p.add(t.accent);
    s.housing = p.add({0.05f, 0.05f, 0.06f, 1});
    s.lamp = p.add({0.6f, 0.05f, 0.04f, 1});
    s.seats = p.add(t.seats);
    s.roof = p.add(t.roof);
    s.wall = p.add(t.wall);
    s.band = p.add(t.band);
    s.door = p.add({0.18f, 0.19f, 0.22f, 1});
    s.glass = p.add(t.glass);
    s.steel = p.add(t.steel);
    s.concrete = p.add({0.6f, 0.6f, 0.58f, 1});
    for (int i = 0; i < 3; ++i) {
        s.container[i] = p.add(t.containers[i]);
        s.containerDark[i] = p.add(shade(t.containers[i], kRibShade));
        s.containerRibbed[i] = p.add(shade(t.containers[i], 1 - (1 - kRibShade) * kRibShare));
    }
    constexpr int n = Palette::kPictureSize;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            p.setPicturePixel(kChequer, x, y, ((x / 2) + (y / 2)) % 2 ? Color::black() : Color::white());
    // Rows of spectators: a head or a shirt in some colour at most places, seats between.
    const Color shirts[] = {{0.9f, 0.9f, 0.9f, 1},  {0.85f, 0.2f, 0.15f, 1}, {0.2f, 0.35f, 0.8f, 1},
                            {0.95f, 0.8f, 0.2f, 1}, {0.15f, 0.6f, 0.3f, 1},  {0.85f, 0.65f, 0.5f, 1}};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool person = scatter.next() < 0.7f;
            const Color c = person ? shirts[static_cast<int>(scatter.next() * 5.99f)] : shade(t.seats, 0.8f);
            p.setPicturePixel(kCrowd, x, y, c);
        }
    return s;
}

// Beyond these distances from the eye (metres) a copy of the scenery is drawn with its far
// stand-in: there what the stand-in leaves out spans about a pixel at 1280 x 720 through the chase
// camera's 60 degrees (a pixel covers 1.6 mm for every metre away), and the haze softens it.
// A trunk of three sides instead of four moves its outline by about 0.03 m, a tyre of four sides
// instead of eight by 0.05 m, and a crown's underside, seen only by an eye below its rim (under
// 2 m), shows a few centimetres: 80 m. A container's ribs are 0.18 m wide: 110 m. A crane's far
// stand-in leaves out only faces no eye of a race sees.
constexpr float kTreesFar = 80, kTyreStacksFar = 80, kContainersFar = 110, kCranesFar = 80;

// The width across of a regular polygon on a unit circle, averaged over every direction: its
// perimeter over pi. A prism of fewer sides scaled by perimeter(more) / perimeter(fewer) keeps the
// outline's mean width.
float perimeter(int sides) { return 2 * static_cast<float>(sides) * std::sin(engine::kPi / static_cast<float>(sides)); }

// Three trees close together: a clump is one pose, turned and sized as a whole. Seen from the
// road a crown of six sides is round enough; the trunks hide under them. The far stand-in has
// trunks of three sides, as wide on average, and no undersides (seen edge on from afar); its
// crowns stay as they are, since a crown of fewer sides shows a different play of light on its
// faces.
std::shared_ptr<engine::Mesh> treeClump(const Swatches& s, bool pines, bool far) {
    constexpr int kTrunkSides = 4, kFarTrunkSides = 3, kCrownSides = 6;
    const int trunkSides = far ? kFarTrunkSides : kTrunkSides;
    const float trunkWidth = perimeter(kTrunkSides) / perimeter(trunkSides);
    FacetBuilder b;
    const Vector3 at[] = {{0, 0, 0}, {3.4f, 0, 1.2f}, {-1.4f, 0, 3.1f}};
    const float size[] = {1.0f, 0.78f, 1.18f};
    for (int i = 0; i < 3; ++i) {
        const Vector3 o = at[i];
        const float k = size[i], t = trunkWidth * k;
        // Only the lowest crown's underside is ever seen; the other caps stay out.
        if (pines) {
            b.prism(o, 0.24f * t, 0.16f * t, 1.6f * k, trunkSides, s.trunk, false);
            b.prism(o + Vector3{0, 1.0f * k, 0}, 2.1f * k, 0, 3.4f * k, kCrownSides, s.leaves, !far);
            b.prism(o + Vector3{0, 2.7f * k, 0}, 1.6f * k, 0, 3.0f * k, kCrownSides, s.leaves, false);
            b.prism(o + Vector3{0, 4.3f * k, 0}, 1.1f * k, 0, 2.6f * k, kCrownSides, s.leavesTop, false);
        } else {
            b.prism(o, 0.3f * t, 0.2f * t, 2.0f * k, trunkSides, s.trunk, false);
            b.prism(o + Vector3{0, 1.6f * k, 0}, 1.4f * k, 2.2f * k, 1.1f * k, kCrownSides, s.leaves, false);
            b.prism(o + Vector3{0, 2.7f * k, 0}, 2.2f * k, 1.6f * k, 1.5f * k, kCrownSides, s.leaves, false);
            b.prism(o + Vector3{0, 4.2f * k, 0}, 1.6f * k, 0, 1.3f * k, kCrownSides, s.leavesTop, false);
            if (far) continue;
            const Vector3 under = o + Vector3{0, 1.6f * k, 0};
            std::vector<Vector3> ring;
            for (int j = 0; j < kCrownSides; ++j) {
                const float a = 2 * engine::kPi * static_cast<float>(j) / kCrownSides;
                ring.push_back(under + Vector3{std::cos(a), 0, std::sin(a)} * (1.4f * k));
            }
            b.polygon(ring, {0, -1, 0}, s.leaves);
        }
    }
    return b.build(far ? "Trees far" : "Trees");
}

// Three stacks of five tyres side by side along x, painted in bands; only the top ones are capped.
// The far stand-in's tyres have four sides, as wide on average.
std::shared_ptr<engine::Mesh> tyreStacks(const Swatches& s, bool far) {
    constexpr int kSides = 8, kFarSides = 4;
    const int sides = far ? kFarSides : kSides;
    const float radius = 0.34f * perimeter(kSides) / perimeter(sides);
    FacetBuilder b;
    const Vector2 bands[2][5] = {{s.tyreBlack, s.tyreWhite, s.tyreBlack, s.tyreWhite, s.tyreBlack},
                                 {s.tyreRed, s.tyreWhite, s.tyreRed, s.tyreWhite, s.tyreRed}};
    for (int stack = 0; stack < 3; ++stack)
        for (int t = 0; t < 5; ++t)
            b.prism({static_cast<float>(stack - 1) * 0.7f, static_cast<float>(t) * 0.26f, 0}, radius, radius, 0.25f,
                    sides, bands[stack % 2][t], t == 4);
    return b.build(far ? "Tyre stacks far" : "Tyre stacks");
}

// A gantry over the road: two posts `halfSpan` to each side, a beam with a chequered banner
// facing both ways and five start lights facing the cars coming (-z).
constexpr float kBeamY = 5.6f, kBeamHeight = 1.4f, kBeamDepth = 0.7f;
std::shared_ptr<engine::Mesh> gantry(const Swatches& s, const Palette& p, float halfSpan) {
    FacetBuilder b;
    for (float x : {-halfSpan, halfSpan}) {
        b.box({x, kBeamY * 0.5f + 0.4f, 0}, {0.7f, kBeamY + kBeamHeight * 0.5f + 0.8f, 0.7f}, s.accent);
        b.box({x, 0.2f, 0}, {1.2f, 0.4f, 1.2f}, s.concrete);
    }
    b.box({0, kBeamY, 0}, {2 * halfSpan + 0.7f, kBeamHeight, kBeamDepth}, s.accent);
    for (float side : {-1.0f, 1.0f}) {
        const float z = side * (kBeamDepth * 0.5f + 0.01f), w = halfSpan * 0.8f, h = kBeamHeight * 0.4f;
        b.picture({-w, kBeamY - h, z}, {w, kBeamY - h, z}, {w, kBeamY + h, z}, {-w, kBeamY + h, z}, {0, 0, side},
                  p.pictureUv(kChequer, 0, 0), p.pictureUv(kChequer, 1, 0.125f));
    }
    for (int i = 0; i < 5; ++i) {
        const float x = (static_cast<float>(i) - 2) * 0.75f;
        b.box({x, kBeamY + kBeamHeight * 0.5f + 0.35f, 0}, {0.6f, 0.7f, 0.4f}, s.housing);
        b.box({x, kBeamY + kBeamHeight * 0.5f + 0.35f, -0.22f}, {0.36f, 0.36f, 0.06f}, s.lamp);
    }
    return b.build("Gantry");
}

// A grandstand `length` long (along x, centred), its front at z = 0 and its tiers rising away
// (+z) under a roof; the tiers' faces show the crowd.
constexpr int kTiers = 7;
constexpr float kFront = 1.0f, kTread = 1.3f, kRise = 0.55f, kFirst = 0.9f;
constexpr float kStandDepth = kFront + kTread * kTiers, kStandTop = kFirst + kRise * (kTiers - 1);
constexpr float kStandRoofY = kStandTop + 3.2f;
std::shared_ptr<engine::Mesh> grandstand(const Swatches& s, const Palette& p, float length) {
    FacetBuilder b;
    const float depth = kStandDepth;
    const float half = length * 0.5f;
    b.box({0, 0.45f, 0.3f}, {length, 0.9f, 0.3f}, s.band);
    for (int k = 0; k < kTiers; ++k) {
        const float z0 = kFront + kTread * static_cast<float>(k), y = kFirst + kRise * static_cast<float>(k);
        b.box({0, y * 0.5f, (z0 + depth) * 0.5f}, {length, y, depth - z0}, s.seats);
        const float below = k == 0 ? 0.0f : y - kRise;
        const float z = z0 - 0.01f;
        b.picture({-half, below, z}, {half, below, z}, {half, y, z}, {-half, y, z}, {0, 0, -1},
                  p.pictureUv(kCrowd, 0, 0), p.pictureUv(kCrowd, 1, 0.12f));
    }
    const float roofY = kStandRoofY;
    b.box({0, roofY * 0.5f, depth + 0.2f}, {length, roofY, 0.4f}, s.wall);
    for (float x = -half; x <= half + 0.01f; x += std::max(8.0f, length / 6))
        b.box({x, roofY * 0.5f, kFront}, {0.25f, roofY, 0.25f}, s.steel);
    b.box({0, roofY + 0.15f, depth * 0.5f}, {length + 1.5f, 0.3f, depth + 1.6f}, s.roof, Quaternion::euler(-4, 0, 0));
    b.box({0, roofY - 0.1f, kFront - 0.55f}, {length + 1.5f, 0.5f, 0.1f}, s.band);
    return b.build("Grandstand");
}

// A pit building `length` long (along x, centred), its front with the garage doors at z = 0.
constexpr float kPitHeight = 6.5f, kPitDepth = 12;
std::shared_ptr<engine::Mesh> pitBuilding(const Swatches& s, float length) {
    FacetBuilder b;
    constexpr float kHeight = kPitHeight, kDepth = kPitDepth;
    b.box({0, kHeight * 0.5f, kDepth * 0.5f}, {length, kHeight, kDepth}, s.wall);
    const int doors = std::max(1, static_cast<int>(length / 5.5f));
    const float pitch = length / static_cast<float>(doors);
    for (int i = 0; i < doors; ++i) {
        const float x = -length * 0.5f + pitch * (static_cast<float>(i) + 0.5f);
        b.box({x, 1.6f, -0.03f}, {pitch - 1.2f, 3.2f, 0.1f}, s.door);
    }
    b.box({0, 4.3f, -0.03f}, {length - 1.0f, 1.1f, 0.1f}, s.glass);
    b.box({0, 5.8f, -0.06f}, {length + 0.2f, 0.9f, 0.14f}, s.band);
    b.box({0, kHeight + 0.15f, kDepth * 0.5f - 0.8f}, {length + 1.0f, 0.3f, kDepth + 2.6f}, s.roof);
    return b.build("Pits");
}

// A shipping container (12.2 x 2.6 x 2.45 m) lying along x, its foot at y = 0.
std::shared_ptr<engine::Mesh> container(Vector2 side, Vector2 ribs) {
    FacetBuilder b;
    b.box({0, 1.3f, 0}, {12.2f, 2.6f, 2.45f}, side);
    // The ribs and the end doors are strips just proud of the walls: flat, but they read as ribs.
    const auto strip = [&](Vector3 a, Vector3 b2, Vector3 outward) {
        const Vector3 corners[] = {a, b2, b2 + Vector3{0, 2.5f, 0}, a + Vector3{0, 2.5f, 0}};
        b.polygon(corners, outward, ribs);
    };
    for (int i = 0; i < kContainerRibs; ++i) {
        const float x = -5.4f + 1.35f * static_cast<float>(i);
        for (float z : {-1.0f, 1.0f})
            strip({x - kRibWidth * 0.5f, 0.05f, z * 1.24f}, {x + kRibWidth * 0.5f, 0.05f, z * 1.24f}, {0, 0, z});
    }
    for (float x : {-1.0f, 1.0f}) strip({x * 6.12f, 0.05f, -1.15f}, {x * 6.12f, 0.05f, 1.15f}, {x, 0, 0});
    return b.build("Container");
}

// The container's far stand-in: the box alone, its long sides in the colour of side and ribs
// mixed, its ends (nearly all door) in the ribs' colour, without the floor nothing sees.
std::shared_ptr<engine::Mesh> farContainer(Vector2 ribbedSide, Vector2 ribs) {
    FacetBuilder b;
    constexpr float x = 6.1f, y = 2.6f, z = 1.225f;
    const auto face = [&](Vector3 a, Vector3 b2, Vector3 c, Vector3 d, Vector3 outward, Vector2 uv) {
        const Vector3 corners[] = {a, b2, c, d};
        b.polygon(corners, outward, uv);
    };
    face({-x, 0, -z}, {x, 0, -z}, {x, y, -z}, {-x, y, -z}, {0, 0, -1}, ribbedSide);
    face({x, 0, z}, {-x, 0, z}, {-x, y, z}, {x, y, z}, {0, 0, 1}, ribbedSide);
    face({-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}, {0, 1, 0}, ribbedSide);
    face({x, 0, -z}, {x, 0, z}, {x, y, z}, {x, y, -z}, {1, 0, 0}, ribs);
    face({-x, 0, z}, {-x, 0, -z}, {-x, y, -z}, {-x, y, z}, {-1, 0, 0}, ribs);
    return b.build("Container far");
}

// An upright box without its top face, and without its floor unless `floor`.
void walls(FacetBuilder& b, Vector3 centre, Vector3 size, Vector2 uv, bool floor) {
    const Vector3 h = size * 0.5f;
    const auto face = [&](Vector3 n, Vector3 u, Vector3 v) {
        const Vector3 c = centre + n;
        const Vector3 corners[] = {c - u - v, c + u - v, c + u + v, c - u + v};
        b.polygon(corners, n, uv);
    };
    for (float side : {-1.0f, 1.0f}) {
        face({side * h.x, 0, 0}, {0, h.y, 0}, {0, 0, h.z});
        face({0, 0, side * h.z}, {h.x, 0, 0}, {0, h.y, 0});
    }
    if (floor) face({0, -h.y, 0}, {h.x, 0, 0}, {0, 0, h.z});
}

// A quay crane: a portal on four legs over the quay and a boom reaching out over the water (+z).
// Everything stands above any eye of a race, so the far stand-in leaves out the tops, and the feet
// of the legs and of the posts, which stand on the ground or in the boom.
std::shared_ptr<engine::Mesh> crane(const Swatches& s, bool far) {
    FacetBuilder b;
    const auto part = [&](Vector3 centre, Vector3 size, Vector2 uv, bool floorSeen) {
        if (far) walls(b, centre, size, uv, floorSeen);
        else b.box(centre, size, uv);
    };
    for (float x : {-5.0f, 5.0f})
        for (float z : {-8.0f, 4.0f}) part({x, 11, z}, {0.9f, 22, 0.9f}, s.steel, false);
    for (float z : {-8.0f, 4.0f}) part({0, 21.5f, z}, {11, 1.2f, 1.0f}, s.steel, true);
    for (float x : {-5.0f, 5.0f}) part({x, 21.5f, -2}, {1.0f, 1.2f, 13}, s.steel, true);
    part({0, 23.5f, 4}, {3.0f, 3.0f, 40}, s.steel, true);
    part({0, 21.0f, 1.5f}, {2.6f, 2.2f, 2.6f}, s.wall, true);
    for (float x : {-1.2f, 1.2f}) part({x, 27, -4}, {0.5f, 8, 0.5f}, s.steel, false);
    return b.build(far ? "Crane far" : "Crane");
}

engine::MeshInstances& instances(engine::Engine& e, engine::GameObject& parent, const char* name,
                                 std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material,
                                 std::vector<Matrix4x4> poses) {
    auto& copies = e.createObject(name, &parent).addComponent<engine::MeshInstances>();
    copies.mesh = std::move(mesh);
    copies.material = std::move(material);
    copies.poses = std::move(poses);
    return copies;
}

// A solid box of a building, in the space of `pose` (the building's copy), as a child "Solid" of
// `building`: the finish camera and the chase camera's rays meet it, the cars never reach it past
// the barriers.
void solid(engine::Engine& e, engine::GameObject& building, const Matrix4x4& pose, Vector3 centre, Vector3 size) {
    auto& obj = e.createObject("Solid", &building);
    obj.transform().setPosition(pose.multiplyPoint3x4(centre));
    obj.transform().setRotation(Quaternion::lookRotation(pose.multiplyVector({0, 0, 1})));
    obj.addComponent<engine::BoxCollider>().setSize(size);
}

void standInFar(engine::MeshInstances& copies, std::shared_ptr<engine::Mesh> farMesh, float distance) {
    copies.farMesh = std::move(farMesh);
    copies.farDistance = distance;
}

Matrix4x4 pose(Vector3 at, Vector3 facing, float scale = 1) {
    return Matrix4x4::trs(at, Quaternion::lookRotation(facing), {scale, scale, scale});
}

// A building's pose: beside the road at `b.at`, `clearance` from the centre line, its front (-z)
// towards the road.
Matrix4x4 buildingPose(const CircuitTrack& track, const BuildingData& b, float clearance) {
    const size_t i = track.atFraction(b.at);
    const float side = b.side == RoadSide::Left ? 1.0f : -1.0f;
    const Vector3 away = track.left[i] * side;
    return pose(track.centre[i] + away * (clearance + 2.5f), away);
}

Keepout buildingKeepout(const CircuitTrack& track, const BuildingData& b, float clearance) {
    const size_t i = track.atFraction(b.at);
    const float side = b.side == RoadSide::Left ? 1.0f : -1.0f;
    return {track.centre[i] + track.left[i] * (side * (clearance + 9)), b.length * 0.5f + 4};
}

}  // namespace

engine::GameObject& buildDressing(engine::Engine& e, engine::GameObject& parent, const CircuitTrack& track,
                                  const DressingData& d, const std::vector<Corner>& corners,
                                  std::vector<Keepout> keepouts, float clearance) {
    auto& root = e.createObject("Dressing", &parent);
    const Theme theme = themeOf(d.theme);
    Scatter scatter(d.seed);
    Palette palette(2);
    const Swatches s = paintPalette(palette, theme, scatter);
    auto material = makeMaterial("scenery", Color::white(), palette.texture());
    const NearTrack near(track);

    if (d.gantry) {
        const float halfSpan = clearance + 0.6f;
        const Matrix4x4 at = pose(track.centre[0], track.forward[0]);
        auto& gantryObject = instances(e, root, "Start Gantry", gantry(s, palette, halfSpan), material, {at});
        for (float x : {-halfSpan, halfSpan})
            solid(e, gantryObject.gameObject(), at, {x, kBeamY * 0.5f, 0}, {0.7f, kBeamY, 0.7f});
        solid(e, gantryObject.gameObject(), at, {0, kBeamY, 0}, {2 * halfSpan + 0.7f, kBeamHeight, kBeamDepth});
        for (float side : {-1.0f, 1.0f}) keepouts.push_back({track.centre[0] + track.left[0] * (side * clearance), 3});
    }

    std::vector<Matrix4x4> stands, pits;
    for (const BuildingData& b : d.grandstands) {
        stands.push_back(buildingPose(track, b, clearance));
        keepouts.push_back(buildingKeepout(track, b, clearance));
    }
    for (const BuildingData& b : d.pits) {
        pits.push_back(buildingPose(track, b, clearance));
        keepouts.push_back(buildingKeepout(track, b, clearance));
    }
    // Each building's mesh is made for its own length.
    for (size_t i = 0; i < d.grandstands.size(); ++i) {
        const float length = d.grandstands[i].length;
        auto& stand = instances(e, root, "Grandstand", grandstand(s, palette, length), material, {stands[i]});
        solid(e, stand.gameObject(), stands[i], {0, kStandRoofY * 0.5f, kStandDepth * 0.5f},
              {length, kStandRoofY, kStandDepth});
    }
    for (size_t i = 0; i < d.pits.size(); ++i) {
        const float length = d.pits[i].length;
        auto& pit = instances(e, root, "Pit Building", pitBuilding(s, length), material, {pits[i]});
        solid(e, pit.gameObject(), pits[i], {0, kPitHeight * 0.5f, kPitDepth * 0.5f}, {length, kPitHeight, kPitDepth});
    }

    if (d.tyreStacks) {
        std::vector<Matrix4x4> stacks;
        const size_t every = track.pointsFor(4.5f);
        const float offset = clearance + 0.6f;
        for (const Corner& c : corners) {
            for (size_t i = c.entry, n = 0;; i = track.ahead(i, 1), ++n) {
                if (n % every == 0) {
                    const float side = track.turn[i] > 0 ? 1.0f : -1.0f;
                    const Vector3 at = track.centre[i] + track.left[i] * (side * offset);
                    if (near.clear(at, offset - 0.01f) && outsideKeepouts(keepouts, at, 1.2f))
                        stacks.push_back(pose(at, track.forward[i]));
                }
                if (i == c.exit) break;
            }
        }
        if (!stacks.empty())
            standInFar(instances(e, root, "Tyre Stacks", tyreStacks(s, false), material, std::move(stacks)),
                       tyreStacks(s, true), kTyreStacksFar);
    }

    // The harbour: water beyond the outside of the start, with cranes on its quay and containers
    // stacked between it and the road.
    const Vector3 start = track.centre[0];
    Vector3 centroid = Vector3::zero();
    for (const Vector3& p : track.centre) centroid = centroid + p;
    centroid = centroid * (1.0f / static_cast<float>(track.size()));
    Vector3 out = track.left[0] * (Vector3::dot(track.left[0], centroid - start) > 0 ? -1.0f : 1.0f);
    float quay = 0;
    const bool harbour = d.theme == DressingTheme::Harbour;
    if (harbour) {
        float reach = 0;
        for (const Vector3& p : track.centre) reach = std::max(reach, Vector3::dot(p - start, out));
        quay = std::max(75.0f, reach + clearance + 45);
        constexpr float kWater = 1500;
        auto water = makeMaterial("water", {0.12f, 0.3f, 0.45f, 1});
        instances(e, root, "Water", engine::primitives::plane(kWater, kWater), water,
                  {pose(start + out * (quay + kWater * 0.5f) + Vector3{0, -0.01f, 0}, out)});
        std::vector<Matrix4x4> cranes;
        for (float along : {-70.0f, -10.0f, 50.0f}) {
            const Vector3 at = start + track.forward[0] * along + out * (quay - 5);
            if (outsideKeepouts(keepouts, at, 12)) cranes.push_back(pose(at, out));
        }
        if (!cranes.empty())
            standInFar(instances(e, root, "Cranes", crane(s, false), material, std::move(cranes)), crane(s, true),
                       kCranesFar);
    }

    if (d.containers > 0) {
        std::vector<Matrix4x4> boxes[3];
        int left = d.containers;
        for (int attempt = 0; left > 0 && attempt < d.containers * 4; ++attempt) {
            // A block of up to 2 x 3 stacks, one to three high.
            const Vector3 along = track.forward[0];
            const float depth = harbour ? scatter.range(clearance + 24, quay - 16) : scatter.range(35, 90);
            const Vector3 at = start + along * scatter.range(-160, 160) + out * depth;
            if (!near.clear(at, clearance + 24) || !outsideKeepouts(keepouts, at, 12)) continue;
            keepouts.push_back({at, 11});
            for (int row = 0; row < 2 && left > 0; ++row)
                for (int col = -1; col <= 1 && left > 0; ++col) {
                    const int high = 1 + static_cast<int>(scatter.next() * 2.99f);
                    for (int level = 0; level < high && left > 0; ++level, --left) {
                        const Vector3 p = at + along * (static_cast<float>(col) * 12.6f) +
                                          out * (static_cast<float>(row) * 2.7f) +
                                          Vector3{0, 2.6f * static_cast<float>(level), 0};
                        boxes[static_cast<int>(scatter.next() * 2.99f)].push_back(
                            Matrix4x4::trs(p, Quaternion::lookRotation(out), Vector3::one()));
                    }
                }
        }
        const char* names[] = {"Containers Red", "Containers Blue", "Containers Teal"};
        for (int i = 0; i < 3; ++i)
            if (!boxes[i].empty())
                standInFar(instances(e, root, names[i], container(s.container[i], s.containerDark[i]), material,
                                     std::move(boxes[i])),
                           farContainer(s.containerRibbed[i], s.containerDark[i]), kContainersFar);
    }

    if (d.trees > 0) {
        // Scattered over the ground round the circuit, none near the road, a building or a board.
        Vector3 lo = track.centre[0], hi = track.centre[0];
        for (const Vector3& p : track.centre) {
            lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
        }
        constexpr float kMargin = 110;
        std::vector<Matrix4x4> clumps;
        const float nearest = clearance + 14;
        for (int attempt = 0; static_cast<int>(clumps.size()) < d.trees && attempt < d.trees * 8; ++attempt) {
            const Vector3 at{scatter.range(lo.x - kMargin, hi.x + kMargin), 0,
                             scatter.range(lo.z - kMargin, hi.z + kMargin)};
            const float yaw = scatter.range(0, 360), size = scatter.range(0.8f, 1.4f);
            if (harbour && Vector3::dot(at - start, out) > quay - 8) continue;
            if (!near.clear(at, nearest + 4 * size) || !outsideKeepouts(keepouts, at, 4 * size)) continue;
            clumps.push_back(Matrix4x4::trs(at, Quaternion::euler(0, yaw, 0), {size, size, size}));
        }
        if (!clumps.empty())
            standInFar(instances(e, root, "Trees", treeClump(s, theme.pines, false), material, std::move(clumps)),
                       treeClump(s, theme.pines, true), kTreesFar);
    }
    return root;
}

}  // namespace scenes
