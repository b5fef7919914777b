// What the player sees of a race: no part of the player's car floats free of the rest (seen from
// the driver's seat, where the glass is not drawn, a loose part shows), the finish camera never
// stands inside anything solid while it circles the line, and every ad of every circuit
// (billboards and native placements) is filled by the dev server's example configuration and in
// clear view of the chase camera for at least a second of a lap driven as a keyboard player
// drives: in its view, big enough to read, under no panel of the head-up display, and with
// nothing solid between the camera and the ad.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "adkit/display/native_placements.hpp"
#include "adkit/display/vorsa_ad_request.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/render/backdrop.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_tree.hpp"
#include "racetest/keyboard_driver.hpp"
#include "racetest/race_scene_driver.hpp"

namespace {

using engine::Vector3;

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kMinAdHeight = 28;  // pixels of a 1280 x 720 screen: an ad smaller than this is not read
constexpr int kClearFrames = 60;    // one second at the fixed frame time

// Inside a box collider's box, a little margin in.
bool insideBox(const engine::BoxCollider& box, Vector3 p) {
    const Vector3 local = box.transform().inverseTransformPoint(p) - box.center();
    const Vector3 half = box.size() * 0.5f;
    return std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z;
}

bool onACar(const engine::GameObject& o) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<engine::Rigidbody>()) return true;
    return false;
}

// The pieces of the car body's meshes (triangles joined through shared corners: a box, a loft),
// each as its box in the car's space.
std::vector<engine::Bounds> bodyPieces(engine::GameObject& car) {
    std::vector<engine::Bounds> pieces;
    for (const char* name : {"Body", "Cabin", "Spoiler"}) {
        const engine::Transform* part = car.transform().find(name);
        const engine::Mesh& mesh = *part->gameObject().getComponent<engine::MeshFilter>()->mesh;
        std::vector<Vector3> at;
        for (const Vector3& v : mesh.vertices())
            at.push_back(car.transform().inverseTransformPoint(part->transformPoint(v)));
        std::vector<size_t> root(at.size());
        std::iota(root.begin(), root.end(), size_t{0});
        auto find = [&](size_t i) {
            while (root[i] != i) i = root[i] = root[root[i]];
            return i;
        };
        auto join = [&](size_t a, size_t b) { root[find(a)] = find(b); };
        // Corners at the same spot (to a millimetre) are one corner.
        std::map<std::tuple<long, long, long>, size_t> corner;
        for (size_t i = 0; i < at.size(); ++i) {
            const auto key =
                std::tuple{std::lround(at[i].x * 1000), std::lround(at[i].y * 1000), std::lround(at[i].z * 1000)};
            if (auto [it, added] = corner.emplace(key, i); !added) join(i, it->second);
        }
        const std::vector<int>& tris = mesh.triangles();
        for (size_t t = 0; t < tris.size(); t += 3) {
            join(static_cast<size_t>(tris[t]), static_cast<size_t>(tris[t + 1]));
            join(static_cast<size_t>(tris[t]), static_cast<size_t>(tris[t + 2]));
        }
        std::map<size_t, engine::Bounds> byRoot;
        for (size_t i = 0; i < at.size(); ++i) {
            auto [it, added] = byRoot.try_emplace(find(i), engine::Bounds{at[i], at[i]});
            it->second.encapsulate(at[i]);
        }
        for (const auto& [r, box] : byRoot) pieces.push_back(box);
    }
    return pieces;
}

bool touch(const engine::Bounds& a, const engine::Bounds& b, float gap) {
    return a.min.x <= b.max.x + gap && b.min.x <= a.max.x + gap && a.min.y <= b.max.y + gap &&
           b.min.y <= a.max.y + gap && a.min.z <= b.max.z + gap && b.min.z <= a.max.z + gap;
}

class CockpitView : public racetest::RaceSceneTest {};

// Every piece of the player's car body (its dashboard and wheel too) is joined to the others,
// piece to piece: none hangs in the air by itself.
TEST_F(CockpitView, NoPartOfThePlayersCarFloats) {
    load("timeChallenge");
    const std::vector<engine::Bounds> pieces = bodyPieces(object("PlayerCar"));
    ASSERT_GT(pieces.size(), 10u);
    std::vector<bool> joined(pieces.size(), false);
    std::vector<size_t> reached{0};
    joined[0] = true;
    for (size_t next = 0; next < reached.size(); ++next)
        for (size_t j = 0; j < pieces.size(); ++j)
            if (!joined[j] && touch(pieces[reached[next]], pieces[j], 0.005f)) {
                joined[j] = true;
                reached.push_back(j);
            }
    for (size_t j = 0; j < pieces.size(); ++j)
        if (!joined[j]) {
            const Vector3 c = pieces[j].center(), s = pieces[j].size();
            ADD_FAILURE() << fmt::format("a piece at ({:.2f}, {:.2f}, {:.2f}), {:.2f} x {:.2f} x {:.2f}, floats", c.x,
                                         c.y, c.z, s.x, s.y, s.z);
        }
}

class PlayerViews : public racetest::RaceSceneTest, public testing::WithParamInterface<const char*> {};

// The finish camera's full circle and more, from the grid with the cars on it.
TEST_P(PlayerViews, TheFinishCameraNeverStandsInsideAnythingSolid) {
    load(GetParam());
    engine::GameObject& pivot = object("FinishCam");
    pivot.setActive(true);
    const engine::Transform& eye = object("FinishCam/Eye").transform();
    const Vector3 target = track.centre[0] + Vector3{0, 1, 0};
    int drawnIn = 0;
    for (int frame = 0; frame < 400; ++frame) {
        e().step(racetest::kFrame);
        const Vector3 at = eye.position();
        e().forEachComponentOfType<engine::BoxCollider>([&](engine::BoxCollider& box) {
            if (box.gameObject().activeInHierarchy() && box.enabled() && !box.isTrigger() && insideBox(box, at))
                ADD_FAILURE() << "frame " << frame << ": inside " << box.gameObject().path();
        });
        // Only a car crossing the line may stand between it and the line.
        const Vector3 line = at - target;
        engine::RaycastHit hit;
        if (engine::raycast(e(), target, line.normalized(), line.magnitude(), hit) &&
            !onACar(hit.collider->gameObject()))
            ADD_FAILURE() << "frame " << frame << ": behind " << hit.collider->gameObject().path();
        if (Vector3::distance(at, target) < 17) ++drawnIn;
    }
    EXPECT_GT(drawnIn, 0) << "the circle passes the pit building and the gantry";
}

struct Ad {
    std::string name;
    const engine::GameObject* face;
    int clearFrames = 0;
    int longestRun = 0;
    int run = 0;
};

// Every billboard's slot and every placement's picture.
std::vector<Ad> adsOf(engine::Engine& e) {
    std::vector<Ad> ads;
    for (engine::Transform* stand : e.find("Circuit/Billboards")->transform().children())
        for (engine::Transform* child : stand->children())
            if (child->gameObject().name().rfind("Billboard ", 0) == 0)
                ads.push_back({stand->gameObject().name() + "/" + child->gameObject().name(), &child->gameObject()});
    for (engine::Transform* placement : e.find("Circuit/Native Placements")->transform().children()) {
        // A screen's picture is its child; a sign is its own.
        const engine::Transform* face = placement;
        for (const engine::Transform* child : placement->children())
            if (child->gameObject().name() == "Screen" || child->gameObject().name() == "Sign") face = child;
        ads.push_back({placement->gameObject().name(), &face->gameObject()});
    }
    return ads;
}

// The shown rectangles of the head-up display, in pixels from the bottom-left.
std::vector<engine::Rect> hudRects(engine::Engine& e) {
    std::vector<engine::Rect> rects;
    engine::ui::UiTree tree;
    tree.forEach(e, kWidth, kHeight, [&](const engine::ui::UiNode& node) {
        if (node.canvas.gameObject().name() != "HUD") return;
        auto* image = node.object.getComponent<engine::ui::Image>();
        auto* text = node.object.getComponent<engine::ui::Text>();
        if ((image && image->isActiveAndEnabled()) || (text && text->isActiveAndEnabled() && !text->text().empty()))
            rects.push_back(node.rect);
    });
    // The minimap's view is drawn under it, as one of its panels.
    if (const engine::GameObject* map = e.find("MinimapCam"); map && map->activeInHierarchy()) {
        const engine::Rect v = map->getComponent<engine::Camera>()->rect;
        rects.push_back({v.x * kWidth, v.y * kHeight, v.width * kWidth, v.height * kHeight});
    }
    return rects;
}

bool clearView(engine::Engine& e, const engine::Camera& camera, const engine::GameObject& face,
               const std::vector<engine::Rect>& hud, float aspect) {
    const auto* filter = face.getComponent<engine::MeshFilter>();
    const engine::Bounds local = filter->mesh->bounds();
    const engine::Transform& t = face.transform();
    const float z = local.center().z;
    const Vector3 corners[] = {
        t.transformPoint({local.min.x, local.min.y, z}), t.transformPoint({local.max.x, local.min.y, z}),
        t.transformPoint({local.min.x, local.max.y, z}), t.transformPoint({local.max.x, local.max.y, z})};
    const Vector3 centre = t.transformPoint(local.center());
    const Vector3 eye = camera.transform().position();
    // Its front towards the camera (the faces look along -z).
    if (Vector3::dot(eye - centre, t.forward()) >= 0) return false;
    float top = -1e9f, bottom = 1e9f;
    for (const Vector3& c : corners) {
        const Vector3 v = camera.worldToViewportPoint(c, aspect);
        if (v.z <= camera.nearClipPlane) return false;
        top = std::max(top, v.y);
        bottom = std::min(bottom, v.y);
    }
    const Vector3 middle = camera.worldToViewportPoint(centre, aspect);
    if (middle.x < 0.03f || middle.x > 0.97f || middle.y < 0.03f || middle.y > 0.97f) return false;
    if ((top - bottom) * kHeight < kMinAdHeight) return false;
    const float px = middle.x * kWidth, py = middle.y * kHeight;
    for (const engine::Rect& r : hud)
        if (px >= r.xMin() && px <= r.xMax() && py >= r.yMin() && py <= r.yMax()) return false;
    const Vector3 line = centre - eye;
    engine::RaycastHit hit;
    if (!engine::raycast(e, eye, line.normalized(), line.magnitude(), hit)) return true;
    return &hit.collider->gameObject() == &face || hit.distance > line.magnitude() - 0.3f;
}

// One lap behind the wheel with the normal chase view, from the start line (the grid stands
// behind it) round to it again; the cars of the scene race too.
TEST_P(PlayerViews, EveryAdIsInClearViewOfTheChaseCameraForASecondOfALap) {
    e().application().screenWidth = kWidth;
    e().application().screenHeight = kHeight;
    load(GetParam());
    std::vector<Ad> ads = adsOf(e());
    ASSERT_FALSE(ads.empty());
    const auto* camera = object("NormalCam").getComponent<engine::Camera>();
    const float aspect = camera->aspect(kWidth, kHeight);
    engine::GameObject& car = object("PlayerCar");
    racetest::KeyboardDriver driver{&track};
    racetest::LapWatch lap{&track};
    startRace();
    while (lap.crossings < 2 && e().time().time - sceneStart < 200) {
        driver.drive(e(), car);
        e().step(racetest::kFrame);
        lap.watch(car.transform().position(), e().time().time);
        const std::vector<engine::Rect> hud = hudRects(e());
        for (Ad& ad : ads) {
            if (clearView(e(), *camera, *ad.face, hud, aspect)) {
                ++ad.clearFrames;
                ad.longestRun = std::max(ad.longestRun, ++ad.run);
            } else ad.run = 0;
        }
    }
    ASSERT_EQ(lap.crossings, 2) << "the lap was not finished";  // the start, then the lap
    for (const Ad& ad : ads)
        EXPECT_GE(ad.longestRun, kClearFrames) << ad.name << ": in clear view for " << ad.longestRun
                                               << " frames running (" << ad.clearFrames << " in all)";
}

// Every ad of the circuit gets an ad from the dev server's example configuration, as `make run`
// serves it: a board's size has a native ad unit that the network fills, or else a bid of the
// bidder at or above the board's floor; a placement's ad unit is one the network fills.
TEST_P(PlayerViews, EveryAdIsFilledByTheExampleConfiguration) {
    load(GetParam());
    std::ifstream file(RACER_ASSETS_DIR "/../tools/devserver/example-config.json");
    const nlohmann::json config = nlohmann::json::parse(file);
    const nlohmann::json& units = config["adService"]["games"]["demo-game"]["adUnits"];
    const nlohmann::json& network = config["nativeNetwork"]["adUnits"];
    auto fills = [&](const std::string& unit) {
        return network.contains(unit) && !network[unit].value("noFill", false);
    };
    int boards = 0;
    e().forEachComponentOfType<VorsaSdkScript::Display::VorsaAdRequest>(
        [&](VorsaSdkScript::Display::VorsaAdRequest& ad) {
            ++boards;
            const std::string size = fmt::format("{}x{}", ad.width, ad.height);
            ASSERT_TRUE(units.contains(size)) << size << ": no ad unit lookup";
            const nlohmann::json& lookup = units[size];
            if (lookup.value("status", 200) == 200) {
                EXPECT_TRUE(fills(lookup["payload"][0].get<std::string>()))
                    << size << ": the network does not fill its unit";
                return;
            }
            const double floor = VorsaSdkScript::Display::roundedBidFloor(ad.bidfloor);
            bool bid = false;
            if (const auto sizes = config["bidder"]["sizes"]; sizes.contains(size))
                for (const nlohmann::json& seat : sizes[size]["seatbid"])
                    for (const nlohmann::json& b : seat["bid"]) bid = bid || b["price"].get<double>() >= floor;
            EXPECT_TRUE(bid) << size << ": no bid at or above the floor of " << floor;
        });
    EXPECT_GT(boards, 0);
    int placements = 0;
    auto placed = [&](const std::string& unit) {
        ++placements;
        EXPECT_TRUE(fills(unit)) << unit << ": the network does not fill it";
    };
    e().forEachComponentOfType<VorsaSdkScript::Display::Pimp>([&](auto& p) { placed(p.AdUnitId); });
    e().forEachComponentOfType<VorsaSdkScript::Display::Pmp>([&](auto& p) { placed(p.AdUnitId); });
    EXPECT_GT(placements, 0);
}

// The distant hills are the circuit's backdrop, in their own colour, behind every driving and
// finish view: those cameras clear to the sky, so the renderer draws the backdrop round them.
TEST_P(PlayerViews, TheHillsAreTheBackdropOfEveryCameraThatSeesTheSky) {
    load(GetParam());
    std::vector<const engine::GameObject*> backdrops;
    e().forEachObject([&](engine::GameObject& o) {
        if (o.getComponent<engine::Backdrop>()) backdrops.push_back(&o);
    });
    ASSERT_EQ(backdrops.size(), 1u);
    EXPECT_EQ(backdrops[0], &object("Circuit/Hills"));
    const auto* filter = backdrops[0]->getComponent<engine::MeshFilter>();
    const auto* renderer = backdrops[0]->getComponent<engine::MeshRenderer>();
    ASSERT_TRUE(filter && filter->mesh && renderer && renderer->sharedMaterial());
    EXPECT_FALSE(filter->mesh->triangles().empty());
    const engine::Color green = renderer->sharedMaterial()->color;
    EXPECT_GT(green.g, green.r);
    EXPECT_GT(green.g, green.b);
    for (const char* path : {"NormalCam", "FarCam", "FartherCam", "PlayerCar/FPCam/Eye", "FinishCam/Eye"})
        EXPECT_EQ(object(path).getComponent<engine::Camera>()->clearFlags, engine::CameraClearFlags::Skybox) << path;
}

// One race scene on each circuit: Grand Loop, Harbour Oval, Riverside Park.
INSTANTIATE_TEST_SUITE_P(Circuits, PlayerViews,
                         testing::Values("bestTimeAttackNew", "timeChallenge", "bestTimeAttack"));

}  // namespace
