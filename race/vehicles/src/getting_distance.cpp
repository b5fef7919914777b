/*
 * Looks the CarEngine up each frame, so aicarMovement must carry one.
 */
#include "race/vehicles/getting_distance.hpp"

#include "race/vehicles/car_engine.hpp"

void GettingDistance::update() { ai1_speed = aicarMovement->getComponent<CarEngine>()->aiCurrentSpeed; }
