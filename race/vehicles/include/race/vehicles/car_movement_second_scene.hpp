#pragma once
// The controller variant without reverse drive (see CarController): the throttle keeps the
// configured mTorque, braking logs nothing, the forward drive logs its steer angles, and a light
// comes on whenever both steer angles are off centre.

#include "race/vehicles/car_controller.hpp"

class CarMovementSecondScene : public engine::ComponentOf<CarMovementSecondScene, CarController> {
public:
    CarMovementSecondScene();
};
