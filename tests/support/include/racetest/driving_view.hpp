#pragma once
// The views of a driving scene for the view test and the rendering benchmark: the scene's own
// chase camera ("ChaseCamera", as the physics proving ground has), or a new one on the car with a
// sun when the scene has none, and a minimap camera in the bottom-right corner.

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "race/cameras/camera_controller.hpp"
#include "race/cameras/minimap.hpp"

namespace racetest {

struct DrivingView {
    engine::Camera* chase;
    engine::Camera* minimap;
};

inline DrivingView addDrivingView(engine::Engine& e, engine::Transform& car) {
    engine::Camera* chaseCamera = nullptr;
    if (engine::GameObject* own = e.find("ChaseCamera")) chaseCamera = own->getComponent<engine::Camera>();
    if (!chaseCamera) {
        auto& sun = e.createObject("Sun");
        sun.transform().setEulerAngles({50, -30, 0});
        sun.addComponent<engine::Light>().type = engine::LightType::Directional;
        auto& chase = e.createObject("ChaseCamera");
        chase.transform().setPosition(car.position() - car.forward() * 6.4f + engine::Vector3{0, 1.4f, 0});
        chaseCamera = &chase.addComponent<engine::Camera>();
        chase.addComponent<cameraController>().car = &car;
    }

    auto& map = e.createObject("MinimapCamera");
    map.transform().setPosition({0, 70, 0});
    auto& mapCamera = map.addComponent<engine::Camera>();
    mapCamera.rect = {0.74f, 0.03f, 0.24f, 0.32f};
    mapCamera.depth = 1;
    mapCamera.backgroundColor = {0.1f, 0.1f, 0.12f, 1};
    map.addComponent<Minimap>().player = &car;
    return {chaseCamera, &mapCamera};
}

}  // namespace racetest
