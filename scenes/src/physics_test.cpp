// "physicsTest", the proving ground of the physics layer and the vehicles: a flat ground, a closed
// path round an oval, the player's car and three AI cars held by their ground checks, and start
// managers that switch on a second after the scene starts. In a window it is seen through a chase
// camera of its own, over a painted oval on the ground.

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/box_collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/primitives.hpp"
#include "race/cameras/camera_controller.hpp"
#include "race/vehicles/ai_car_control_manager.hpp"
#include "race/vehicles/car_control_manager.hpp"
#include "race/vehicles/check_col.hpp"
#include "race/vehicles/path.hpp"
#include "scenes/car_builder.hpp"
#include "scenes/look.hpp"
#include "scenes/palette.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

namespace {

using engine::Vector3;

// The oval: two straights along z at x = ±kRadius joined by half circles.
constexpr float kRadius = 40;
constexpr float kStraight = 80;
constexpr int kPathNodes = 48;
constexpr int kCheckpoints = 14;
constexpr float kRideHeight = 0.5f;  // of a car's origin on its springs
constexpr float kGroundHalf = 150;
constexpr float kAiSpeedLimit = 80;  // km/h; the velocity limit of the drivers binds first

// Switches objects on once the scene has run for a while.
class SwitchOnAfter : public engine::BehaviourOf<SwitchOnAfter> {
public:
    std::vector<engine::GameObject*> objects;
    float seconds = 1;

    void start() override { engine().startRoutine(*this, switchOn()); }

private:
    engine::Routine switchOn() {
        co_await engine::waitSeconds(seconds);
        for (engine::GameObject* o : objects) o->setActive(true);
    }
};

// A point on the oval, `distance` along it from the middle of the right straight, driving toward
// +z and turning left; with its heading in degrees.
struct OvalPoint {
    Vector3 position;
    float heading;
};

OvalPoint ovalPoint(float distance) {
    const float half = kStraight / 2;
    const float arc = engine::kPi * kRadius;
    const float lap = 2 * kStraight + 2 * arc;
    float d = std::fmod(distance, lap);
    if (d < 0) d += lap;
    auto onArc = [&](float along, Vector3 centre, float startAngle) {
        float a = startAngle + along / kRadius;
        return OvalPoint{centre + Vector3{kRadius * std::cos(a), 0, kRadius * std::sin(a)}, -a * engine::kRadToDeg};
    };
    if (d < half) return {{kRadius, 0, d}, 0};
    d -= half;
    if (d < arc) return onArc(d, {0, 0, half}, 0);
    d -= arc;
    if (d < kStraight) return {{-kRadius, 0, half - d}, 180};
    d -= kStraight;
    if (d < arc) return onArc(d, {0, 0, -half}, engine::kPi);
    d -= arc;
    return {{kRadius, 0, -half + d}, 0};
}

float ovalLength() { return 2 * kStraight + 2 * engine::kPi * kRadius; }

engine::GameObject& child(engine::Engine& e, engine::GameObject& parent, std::string name, Vector3 local) {
    auto& object = e.createObject(std::move(name), &parent);
    object.transform().setLocalPosition(local);
    return object;
}

engine::BoxCollider& volume(engine::Engine& e, engine::GameObject& parent, std::string name, const char* tag,
                            float along) {
    OvalPoint p = ovalPoint(along);
    auto& object = child(e, parent, std::move(name), p.position + Vector3{0, 1.5f, 0});
    object.transform().setEulerAngles({0, p.heading, 0});
    object.setTag(tag);
    auto& box = object.addComponent<engine::BoxCollider>();
    box.setSize({16, 3, 1});
    box.setTrigger(true);
    return box;
}

// What the ground shows (nothing of it is solid beyond the colliders above): grass, the oval's
// road with its edge lines and the walls round the edge.
void paintGround(engine::Engine& e, engine::GameObject& ground) {
    Palette palette;
    const engine::Vector2 grass = palette.add({0.3f, 0.55f, 0.24f, 1}), road = palette.add({0.27f, 0.27f, 0.29f, 1}),
                          line = palette.add({0.92f, 0.92f, 0.9f, 1}), wall = palette.add({0.75f, 0.75f, 0.78f, 1});
    engine::primitives::FacetBuilder b;
    const float top = 0.5f;  // the ground's top, in its own space
    const Vector3 corners[] = {{-kGroundHalf, top, -kGroundHalf},
                               {kGroundHalf, top, -kGroundHalf},
                               {kGroundHalf, top, kGroundHalf},
                               {-kGroundHalf, top, kGroundHalf}};
    b.polygon(corners, {0, 1, 0}, grass);
    constexpr int kSegments = 160;
    constexpr float kHalfRoad = 7, kLine = 0.3f;
    for (int i = 0; i < kSegments; ++i) {
        const OvalPoint a = ovalPoint(ovalLength() * static_cast<float>(i) / kSegments);
        const OvalPoint c = ovalPoint(ovalLength() * static_cast<float>(i + 1) / kSegments);
        auto across = [](const OvalPoint& p) {
            const float h = p.heading * engine::kDegToRad;
            return Vector3{std::cos(h), 0, -std::sin(h)};
        };
        auto band = [&](float from, float to, float lift, engine::Vector2 uv) {
            const Vector3 up{0, top + lift, 0};
            const Vector3 quad[] = {a.position + across(a) * from + up, a.position + across(a) * to + up,
                                    c.position + across(c) * to + up, c.position + across(c) * from + up};
            b.polygon(quad, {0, 1, 0}, uv);
        };
        band(-kHalfRoad, kHalfRoad, 0.01f, road);
        band(kHalfRoad - kLine, kHalfRoad, 0.02f, line);
        band(-kHalfRoad, -kHalfRoad + kLine, 0.02f, line);
    }
    for (int i = 0; i < 4; ++i) {
        const bool alongZ = i < 2;
        const float at = i % 2 == 0 ? kGroundHalf : -kGroundHalf;
        b.box(alongZ ? Vector3{at, 2, 0} : Vector3{0, 2, at},
              alongZ ? Vector3{1, 3, 2 * kGroundHalf} : Vector3{2 * kGroundHalf, 3, 1}, wall);
    }
    auto& surface = e.createObject("Surface", &ground);
    show(surface, b.build("Proving ground"), makeMaterial("proving ground", engine::Color::white(), palette.texture()));
}

}  // namespace

void buildPhysicsTest(engine::Engine& e) {
    auto& ground = e.createObject("Ground");
    ground.setTag("ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<engine::BoxCollider>().setSize({2 * kGroundHalf, 1, 2 * kGroundHalf});
    // A wall round the edge, so a car driven straight on stops there.
    const Vector3 walls[] = {{kGroundHalf, 0, 0}, {-kGroundHalf, 0, 0}, {0, 0, kGroundHalf}, {0, 0, -kGroundHalf}};
    for (int i = 0; i < 4; ++i) {
        auto& wall = child(e, ground, "Wall" + std::to_string(i), walls[i] + Vector3{0, 2, 0});
        wall.transform().setEulerAngles({0, i < 2 ? 0.0f : 90.0f, 0});
        wall.addComponent<engine::BoxCollider>().setSize({1, 3, 2 * kGroundHalf});
    }
    paintGround(e, ground);

    auto& path = e.createObject("Path");
    path.addComponent<Path>().lineColor = {1, 1, 0, 1};
    for (int i = 0; i < kPathNodes; ++i) {
        OvalPoint p = ovalPoint(ovalLength() * static_cast<float>(i + 1) / kPathNodes);
        child(e, path, "Node" + std::to_string(i), p.position + Vector3{0, kRideHeight, 0});
    }

    auto& triggers = e.createObject("Triggers");
    const float arc = engine::kPi * kRadius;
    const float firstCurve = kStraight / 2;
    const float secondCurve = firstCurve + arc + kStraight;
    volume(e, triggers, "FinishLine", "finishLine", 0);
    volume(e, triggers, "TurnEntry1", "turningPointEntry", firstCurve);
    volume(e, triggers, "TurnExit1", "turningPointExit", firstCurve + arc);
    volume(e, triggers, "TurnEntry2", "turningPointEntry", secondCurve);
    volume(e, triggers, "TurnExit2", "turningPointExit", secondCurve + arc);
    volume(e, triggers, "ContactProbe", "Untagged", firstCurve + arc + kStraight / 2)
        .gameObject()
        .addComponent<checkCol>();
    for (int i = 0; i < kCheckpoints; ++i)
        volume(e, triggers, "Checkpoint" + std::to_string(i), "Untagged",
               ovalLength() * (static_cast<float>(i) + 0.5f) / static_cast<float>(kCheckpoints));

    CarParts player =
        buildCar(e, "PlayerCar", "playerCar", {{kRadius - 5, kRideHeight, -20}, {}}, {0.8f, 0.1f, 0.1f, 1});
    addPlayerControls(e, player);
    std::vector<engine::GameObject*> aiCars;
    const char* aiTags[] = {"AI_1", "AI_2", "AI_3"};
    const engine::Color aiPaints[] = {{0.1f, 0.3f, 0.9f, 1}, {0.1f, 0.7f, 0.2f, 1}, {0.9f, 0.7f, 0.1f, 1}};
    for (int i = 0; i < 3; ++i) {
        Vector3 grid{kRadius, kRideHeight, -20.0f - 12.0f * static_cast<float>(i)};
        CarParts ai = buildCar(e, aiTags[i], aiTags[i], {grid, {}}, aiPaints[i], nullptr, {.number = i + 1});
        addAiDriver(ai, path.transform(), kAiSpeedLimit);
        aiCars.push_back(ai.root);
    }

    auto& carControls = e.createObject("CarControls");
    auto& playerStart = child(e, carControls, "PlayerStart", {});
    auto& playerManager = playerStart.addComponent<carControlManager>();
    playerManager.carMovement = player.root;
    playerManager.allCarsUnfreez = {player.root};
    playerManager.allCarsUnfreez.insert(playerManager.allCarsUnfreez.end(), aiCars.begin(), aiCars.end());
    auto& aiStart = child(e, carControls, "AIStart", {});
    aiStart.addComponent<AIcarControlManager>().aiCarMovement = aiCars;
    playerStart.setActive(false);
    aiStart.setActive(false);
    e.createObject("RaceStart").addComponent<SwitchOnAfter>().objects = {&playerStart, &aiStart};

    auto& sun = e.createObject("Sun");
    sun.transform().setEulerAngles({50, -30, 0});
    sun.addComponent<engine::Light>().type = engine::LightType::Directional;
    engine::Transform& car = player.root->transform();
    auto& chase = e.createObject("ChaseCamera");
    chase.transform().setPosition(car.position() - car.forward() * 6.4f + Vector3{0, 1.4f, 0});
    chase.transform().lookAt(car.position());
    chase.addComponent<engine::Camera>();
    chase.addComponent<cameraController>().car = &car;
}

}  // namespace scenes
