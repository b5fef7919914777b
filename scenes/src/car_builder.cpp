#include "scenes/car_builder.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "race/replay/ghost.hpp"
#include "race/vehicles/ground_check.hpp"
#include "race/vehicles/mapping_wheel_colliders.hpp"
#include "scenes/car_body_builder.hpp"
#include "scenes/look.hpp"

namespace scenes {

using engine::Vector3;

namespace {

engine::GameObject& child(engine::Engine& e, engine::GameObject& parent, const char* name, Vector3 local) {
    auto& obj = e.createObject(name, &parent);
    obj.transform().setLocalPosition(local);
    return obj;
}

constexpr float kWheelRadius = 0.35f;
// Handling. The full-throttle torque is fixed (2500 N·m a wheel, 7.1 kN at the tyre), so the
// mass sets the pull: on all four wheels about 7 m/s² at the start, which leaves little to spare
// at the top speed, so a car that scrapes a barrier loses speed it has to win back. The grip
// leaves a driven tyre at full throttle most of its sideways grip (about 1.6 g).
constexpr float kMass = 4000;            // kilograms
constexpr float kSpring = 20 * kMass;    // N/m a wheel: about 12 cm of sag under the car's weight
constexpr float kDamper = 2.5f * kMass;  // N·s/m a wheel
constexpr float kGrip = 2.2f;
constexpr float kAiLimitPerSpeed = 5.4f;                     // scene speed limit (km/h) per m/s of velocity limit
constexpr engine::Color kGhostPaint{0.7f, 0.85f, 1, 0.35f};  // pale blue, a third opaque
const Vector3 kWheelCorners[] = {{-0.8f, 0, 1.35f}, {0.8f, 0, 1.35f}, {-0.8f, 0, -1.35f}, {0.8f, 0, -1.35f}};

// The AI drivers take a bend with 12 m/s² of sideways pull (three quarters of the tyres' grip),
// whatever their pace: a faster driver gains on the straights and brakes harder for the bends.
constexpr float kAiCornerGrip = 12;

}  // namespace

CarParts buildCar(engine::Engine& e, const char* name, const char* tag, const Pose& pose, engine::Color paint,
                  const char* sensorTag, const CarStyle& style) {
    auto& root = e.createObject(name);
    root.setTag(tag);
    root.transform().setPosition(pose.position);
    root.transform().setRotation(pose.rotation);
    auto& body = root.addComponent<engine::Rigidbody>();
    body.setMass(kMass);
    body.setAngularDrag(0.5f);
    auto& shell = root.addComponent<engine::BoxCollider>();
    shell.setSize({1.8f, 0.7f, 4.2f});
    shell.setCenter({0, 0.3f, 0});
    root.addComponent<groundCheck>();

    buildCarBody(e, root, {paint, style.number, style.cockpit});

    if (sensorTag) {
        // A trigger on a kinematic body of its own that rides with the car: the AI finish lines
        // count it, and its contacts stay on the sensor instead of reaching the car a second time.
        auto& sensor = child(e, root, "FinishSensor", {0, 0.3f, 0});
        sensor.setTag(sensorTag);
        sensor.addComponent<engine::Rigidbody>().setKinematic(true);
        auto& box = sensor.addComponent<engine::BoxCollider>();
        box.setSize({1.6f, 0.4f, 3.8f});
        box.setTrigger(true);
    }

    CarParts car{&root, {}, {}};
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const char* tyreNames[] = {"TyreFL", "TyreFR", "TyreRL", "TyreRR"};
    const WheelVisual tyreLook = wheelVisual(kWheelRadius);
    for (int i = 0; i < 4; ++i) {
        auto& wheel = child(e, root, names[i], kWheelCorners[i]).addComponent<engine::WheelCollider>();
        wheel.radius = kWheelRadius;
        wheel.suspensionDistance = 0.3f;
        wheel.spring = kSpring;
        wheel.damper = kDamper;
        wheel.forwardFriction = kGrip;
        wheel.sidewaysFriction = kGrip;
        car.wheels.push_back(&wheel);
        auto& tyre = child(e, root, tyreNames[i], kWheelCorners[i]);
        tyre.addComponent<mappingWheelColliders>().wc = &wheel;
        show(tyre, tyreLook.mesh, tyreLook.material);
        car.tyres.push_back(&tyre.transform());
    }
    return car;
}

MovementControls& addPlayerControls(engine::Engine& e, CarParts& car) {
    auto& sound = car.root->addComponent<engine::AudioSource>();
    sound.clip = engine::synth::engineTone();
    sound.loop = true;
    sound.volume = 0.5f;
    auto light = [&](const char* name, float x) {
        auto& obj = child(e, *car.root, name, {x, kRearLampLight.y, kRearLampLight.z});
        show(obj, rearLampLens(), makeMaterial("rear light", {0.5f, 0.05f, 0.05f, 1}));
        auto& l = obj.addComponent<engine::Light>();
        l.color = {1, 0.15f, 0.1f, 1};
        l.intensity = 0;
        // Reaches the lens a quarter metre ahead and the car's tail round it, never the road or a wall.
        l.range = kRearLampReach;
        return &l;
    };
    auto& controls = car.root->addComponent<MovementControls>();
    controls.wc = car.wheels;
    controls.tires = car.tyres;
    controls.wcTorqueLength = 4;
    // Lifting off: the drag of 0.1 (3 m/s² at the top speed) and a light coasting brake on all
    // four wheels (0.7 m/s²).
    controls.wcDecelerationSpeedLength = 4;
    controls.mDecelerationSpeed = 250;
    controls.mSteer = 15;
    controls.cOfMass = {0, -0.1f, 0};
    controls.mSpeed = 90;
    controls.mMagnitude = 30;
    controls.leftPointLight = light("LeftLight", -kRearLampLight.x);
    controls.rightPointLight = light("RightLight", kRearLampLight.x);
    controls.setEnabled(false);
    return controls;
}

engine::GameObject& buildGhostCar(engine::Engine& e, std::vector<replay::Pose> lap) {
    auto& root = e.createObject("GhostCar");
    const replay::Pose start = replay::poseAt(lap, 0);
    root.transform().setPosition(start.position);
    root.transform().setRotation(start.rotation);
    buildCarBody(e, root, {kGhostPaint, 0, false});
    const WheelVisual tyreLook = wheelVisual(kWheelRadius);
    for (const Vector3& corner : kWheelCorners) show(child(e, root, "Tyre", corner), tyreLook.mesh, tyreLook.material);
    for (engine::Transform* part : root.transform().children()) {
        auto* renderer = part->gameObject().getComponent<engine::MeshRenderer>();
        if (!renderer) continue;
        engine::Material& look = renderer->material();
        look.transparent = true;
        look.color.a = kGhostPaint.a;
    }
    root.addComponent<replay::GhostCar>().lap = std::move(lap);
    return root;
}

CarEngine& addAiDriver(CarParts& car, engine::Transform& path, float speedLimit) {
    auto& driver = car.root->addComponent<CarEngine>();
    driver.path = &path;
    driver.tyres = car.tyres;
    driver.wheelCol = car.wheels;
    driver.cOfMass = {0, -0.1f, 0};
    driver.mAISpeed = speedLimit;
    // The velocity limit is what holds an AI car back (the reading limit is far above it); it
    // follows the scene's speed limit, so a slower driver is slower everywhere.
    driver.mAIMagnitude = speedLimit / kAiLimitPerSpeed;
    driver.wheelColTorqueLength = 4;
    driver.wcAIDecelerationSpeedLength = 4;
    driver.cornerGrip = kAiCornerGrip;
    driver.setEnabled(false);
    return driver;
}

}  // namespace scenes
