#include "scenes/car_body_builder.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "scenes/look.hpp"
#include "scenes/palette.hpp"

namespace scenes {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::primitives::FacetBuilder;

namespace {

// The body's lines, in the car's local space (metres; the wheels' centres ride at about y -0.18,
// 1.35 ahead of and behind the middle, 0.8 to each side).
constexpr float kWheelZ = 1.35f;
constexpr float kWheelY = -0.18f;
constexpr float kArchRadius = 0.42f;
constexpr float kSill = -0.3f;
constexpr float kDeck = 0.36f;  // the body's top round the cabin
constexpr float kChamfer = 0.1f;
constexpr float kStripe = 0.16f;  // half the width of the stripe over the bonnet
// "Body" stands where the old box body stood; its mesh is drawn relative to it.
constexpr Vector3 kBodyAt{0, 0.3f, 0};
constexpr Vector3 kCabinAt{0, 0.8f, -0.3f};
constexpr Vector3 kSpoilerAt{0, 0.75f, -1.95f};

struct Swatches {
    Vector2 paint, dark, glass, trim, lamp, tail, grille, dash, stripe, chrome;
};

struct Station {
    float z, halfWidth, bottom, top;
};

// The height of the body's underside at z: the sill, lifted round each wheel into an arch.
float underside(float z, float sill) {
    float y = sill;
    for (float wz : {-kWheelZ, kWheelZ}) {
        const float d = std::fabs(z - wz);
        if (d < kArchRadius) y = std::max(y, kWheelY + std::sqrt(kArchRadius * kArchRadius - d * d));
    }
    return y;
}

// The lower body along z, rear to front: the rear deck, the sills between the arches, the bonnet
// falling to the nose. Coarse: each arch by its ends and its top only.
std::vector<Station> bodyStations(bool coarse) {
    std::vector<Station> s;
    auto add = [&](float z, float w, float sill, float top) { s.push_back({z, w, underside(z, sill), top}); };
    add(-2.1f, 0.86f, -0.2f, 0.24f);
    add(-2.0f, 0.9f, -0.28f, kDeck);
    for (float wz : {-kWheelZ, kWheelZ}) {
        for (int i = 0; i <= 8; i += coarse ? 4 : 1) {
            const float a = engine::kPi * static_cast<float>(8 - i) / 8;
            const float z = wz + std::cos(a) * kArchRadius;
            const float top = z < 0.85f ? kDeck : kDeck - (z - 0.85f) * 0.07f;
            add(z, 0.92f, kSill, top);
        }
        if (wz < 0) add(0.0f, 0.92f, kSill, kDeck);
    }
    add(1.95f, 0.88f, -0.26f, 0.27f);
    add(2.1f, 0.8f, -0.18f, 0.12f);
    return s;
}

// A ring round the body at one station: underside, right side, right shoulder, top (right, the
// stripe, left), left shoulder, left side.
std::vector<Vector3> bodyRing(const Station& s) {
    const float w = s.halfWidth, b = s.bottom, t = s.top, c = std::min(kChamfer, (t - b) * 0.4f);
    return {{-w, b, s.z},      {w, b, s.z},        {w, t - c, s.z},  {w - c, t, s.z},
            {kStripe, t, s.z}, {-kStripe, t, s.z}, {-w + c, t, s.z}, {-w, t - c, s.z}};
}

// Coarse: the loft alone, for the shadow map and the map (lamps, grille and strips are a texel or
// a pixel there).
void lowerBody(FacetBuilder& b, const Swatches& sw, Vector3 offset, bool coarse = false) {
    std::vector<std::vector<Vector3>> rings;
    for (const Station& s : bodyStations(coarse)) {
        auto ring = bodyRing(s);
        for (Vector3& p : ring) p = p - offset;
        rings.push_back(std::move(ring));
    }
    b.loft(
        rings,
        [&](size_t, size_t face) {
            if (face == 0) return sw.trim;
            if (face == 4) return sw.stripe;
            return sw.paint;
        },
        sw.paint);
    if (coarse) return;
    auto at = [&](Vector3 p) { return p - offset; };
    // Nose: grille and headlamps; tail: lamps; a dark strip along each sill.
    b.box(at({0, -0.02f, 2.12f}), {0.9f, 0.16f, 0.06f}, sw.grille);
    for (float x : {-0.56f, 0.56f}) {
        b.box(at({x, 0.08f, 2.07f}), {0.38f, 0.1f, 0.12f}, sw.lamp, engine::Quaternion::euler(-25, 0, 0));
        b.box(at({x, 0.14f, -2.08f}), {0.42f, 0.12f, 0.06f}, sw.tail);
    }
    for (float x : {-0.935f, 0.935f}) b.box(at({x, -0.22f, 0}), {0.04f, 0.12f, 1.7f}, sw.dark);
    b.box(at({0, -0.12f, -2.13f}), {1.5f, 0.12f, 0.06f}, sw.trim);
}

// The glasshouse on the deck: windscreen, side windows, roof, rear window, and the mirrors.
void cabin(FacetBuilder& b, const Swatches& sw, Vector3 offset, bool coarse = false) {
    struct Ring {
        float z, bottomHalf, topHalf, top;
    };
    const Ring stations[] = {{0.95f, 0.84f, 0.82f, kDeck + 0.04f},
                             {0.15f, 0.84f, 0.64f, 0.8f},
                             {-0.85f, 0.84f, 0.64f, 0.8f},
                             {-1.6f, 0.84f, 0.8f, kDeck + 0.04f}};
    std::vector<std::vector<Vector3>> rings;
    for (const Ring& r : stations) {
        const float y0 = kDeck - 0.02f;
        rings.push_back({Vector3{-r.bottomHalf, y0, r.z} - offset, Vector3{r.bottomHalf, y0, r.z} - offset,
                         Vector3{r.topHalf, r.top, r.z} - offset, Vector3{-r.topHalf, r.top, r.z} - offset});
    }
    b.loft(
        rings, [&](size_t segment, size_t face) { return face == 2 && segment == 1 ? sw.paint : sw.glass; }, sw.paint);
    if (coarse) return;
    // Pillars between the side windows.
    for (float x : {-0.75f, 0.75f})
        b.box(Vector3{x, 0.58f, -0.35f} - offset, {0.06f, 0.44f, 0.12f}, sw.paint,
              engine::Quaternion::euler(0, 0, x > 0 ? 20.0f : -20.0f));
    // The windscreen's pillars, and the mirrors on arms from them: from the driver's seat, where
    // the glass is not drawn, they hold the mirrors to the car.
    const Ring &foot = stations[0], &head = stations[1];
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 base{side * foot.topHalf, foot.top, foot.z}, top{side * head.topHalf, head.top, head.z};
        b.box((base + top) * 0.5f - offset, {0.06f, 0.06f, Vector3::distance(base, top)}, sw.paint,
              engine::Quaternion::lookRotation(top - base));
        const Vector3 mirror{side * 0.96f, 0.48f, 0.78f};
        const float pillarX = base.x + (top.x - base.x) * (base.z - mirror.z) / (base.z - top.z);
        b.box(Vector3{(pillarX + mirror.x) * 0.5f, mirror.y, mirror.z} - offset,
              {std::fabs(mirror.x - pillarX), 0.03f, 0.03f}, sw.paint);
        b.box(mirror - offset, {0.12f, 0.08f, 0.06f}, sw.paint);
    }
}

// A dashboard across the front of the cabin with a steering wheel on its column and a dark tub:
// only seen from inside, behind glass that is opaque from outside.
void cockpit(FacetBuilder& b, const Swatches& sw, Vector3 offset) {
    // As wide as the glasshouse, so it meets the windscreen's pillars.
    b.box(Vector3{0, 0.4f, 0.7f} - offset, {1.68f, 0.12f, 0.4f}, sw.dash);
    b.box(Vector3{0, 0.47f, 0.56f} - offset, {0.5f, 0.04f, 0.1f}, sw.trim);
    b.box(Vector3{0, kDeck + 0.01f, -0.3f} - offset, {1.6f, 0.02f, 1.8f}, sw.trim);
    // The wheel: a rim of short bars round the column, leaning back.
    const Vector3 hub = Vector3{0, 0.47f, 0.42f} - offset;
    const auto lean = engine::Quaternion::euler(-25, 0, 0);
    constexpr int kBars = 10;
    constexpr float kRim = 0.13f;
    for (int i = 0; i < kBars; ++i) {
        const float a = 360.0f * static_cast<float>(i) / kBars;
        const float r = a * engine::kDegToRad;
        const Vector3 at = hub + lean * Vector3{std::sin(r) * kRim, std::cos(r) * kRim, 0};
        const float length = 2 * kRim * std::tan(engine::kPi / kBars) + 0.01f;
        b.box(at, {length, 0.03f, 0.03f}, sw.trim, lean * engine::Quaternion::euler(0, 0, -a));
    }
    b.box(hub, {0.04f, 0.24f, 0.02f}, sw.trim, lean);
    // The column, from the hub into the dashboard.
    b.box(hub + lean * Vector3{0, 0, 0.08f}, {0.05f, 0.05f, 0.16f}, sw.trim, lean);
}

// The rear wing on two struts.
void spoiler(FacetBuilder& b, const Swatches& sw) {
    b.box({0, 0, 0}, {1.7f, 0.05f, 0.32f}, sw.trim, engine::Quaternion::euler(-6, 0, 0));
    for (float x : {-0.82f, 0.82f}) b.box({x, -0.05f, 0}, {0.04f, 0.2f, 0.36f}, sw.paint);
    // The struts stand on the rear deck.
    const float foot = kDeck - kSpoilerAt.y;
    for (float x : {-0.45f, 0.45f}) b.box({x, foot * 0.5f, 0.05f}, {0.06f, -foot, 0.1f}, sw.trim);
}

// The racing number, on each door and on the roof.
void numbers(FacetBuilder& b, const Palette& palette, Vector3 offset) {
    const Vector2 lo = palette.pictureUv(0, 0, 0), hi = palette.pictureUv(0, 1, 1);
    constexpr float h = 0.22f;
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * 0.925f, z = 0.05f, y = 0.03f;
        // Read from outside: left to right towards the front on the right side, the rear on the left.
        b.picture(Vector3{x, y - h, z - side * h} - offset, Vector3{x, y - h, z + side * h} - offset,
                  Vector3{x, y + h, z + side * h} - offset, Vector3{x, y + h, z - side * h} - offset, {side, 0, 0}, lo,
                  hi);
    }
    constexpr float r = 0.3f, y = 0.805f, z = -0.35f;
    // On the roof, upright when seen from behind the car.
    b.picture(Vector3{-r, y, z - r} - offset, Vector3{r, y, z - r} - offset, Vector3{r, y, z + r} - offset,
              Vector3{-r, y, z + r} - offset, {0, 1, 0}, lo, hi);
}

Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Black or white, whichever stands out on `c`.
Color contrast(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 0.5f ? Color{0.08f, 0.08f, 0.1f, 1} : Color{0.95f, 0.95f, 0.95f, 1};
}

}  // namespace

void buildCarBody(engine::Engine& e, engine::GameObject& root, const CarLook& look) {
    Palette palette(1);
    Swatches sw;
    sw.paint = palette.add(look.paint);
    sw.dark = palette.add(shade(look.paint, 0.45f));
    sw.glass = palette.add({0.07f, 0.09f, 0.13f, 1});
    sw.trim = palette.add({0.06f, 0.06f, 0.07f, 1});
    sw.lamp = palette.add({0.95f, 0.93f, 0.8f, 1});
    sw.tail = palette.add({0.55f, 0.04f, 0.04f, 1});
    sw.grille = palette.add({0.12f, 0.12f, 0.13f, 1});
    sw.dash = palette.add({0.24f, 0.24f, 0.26f, 1});
    sw.stripe = palette.add(look.number > 0 ? contrast(look.paint) : look.paint);
    sw.chrome = palette.add({0.7f, 0.72f, 0.75f, 1});
    if (look.number > 0)
        paintNumberPlate(palette, 0, look.number, {0.96f, 0.96f, 0.94f, 1}, {0.05f, 0.05f, 0.06f, 1}, look.paint);

    // Headlamps glow a little by themselves.
    Palette glow(1, Color::black());
    for (int i = 0; i < 4; ++i) glow.add(Color::black());
    glow.add({0.55f, 0.52f, 0.4f, 1});
    glow.add({0.25f, 0.0f, 0.0f, 1});

    auto material = makeMaterial("car paint", Color::white(), palette.texture());
    material->setTexture(engine::Material::kEmissionMap, glow.texture());
    material->emissionColor = Color::white();

    FacetBuilder body;
    lowerBody(body, sw, kBodyAt);
    if (look.cockpit) cockpit(body, sw, kBodyAt);
    FacetBuilder glasshouse;
    cabin(glasshouse, sw, kCabinAt);
    if (look.number > 0) numbers(body, palette, kBodyAt);
    FacetBuilder wing;
    spoiler(wing, sw);

    FacetBuilder coarseBody, coarseGlasshouse;
    lowerBody(coarseBody, sw, kBodyAt, true);
    cabin(coarseGlasshouse, sw, kCabinAt, true);

    auto place = [&](const char* name, Vector3 at, FacetBuilder& b, FacetBuilder* coarse) {
        auto& obj = e.createObject(name, &root);
        obj.transform().setLocalPosition(at);
        show(obj, b.build(name), material);
        if (coarse) obj.getComponent<engine::MeshFilter>()->coarseMesh = coarse->build(name);
    };
    place("Body", kBodyAt, body, &coarseBody);
    place("Cabin", kCabinAt, glasshouse, &coarseGlasshouse);
    place("Spoiler", kSpoilerAt, wing, nullptr);
}

std::shared_ptr<engine::Mesh> rearLampLens() {
    FacetBuilder b;
    b.box({0, 0, 0.24f}, {0.44f, 0.13f, 0.05f}, {0.5f, 0.5f});
    return b.build("Rear lamp");
}

WheelVisual wheelVisual(float radius) {
    Palette palette;
    engine::primitives::WheelLook look;
    look.radius = radius;
    look.rimRadius = radius * 0.64f;
    look.tread = palette.add({0.06f, 0.06f, 0.06f, 1});
    look.sidewall = palette.add({0.13f, 0.13f, 0.14f, 1});
    look.rim = palette.add({0.78f, 0.79f, 0.82f, 1});
    look.spokeGap = palette.add({0.2f, 0.2f, 0.22f, 1});
    return {engine::primitives::wheel(look), makeMaterial("wheel", Color::white(), palette.texture())};
}

}  // namespace scenes
