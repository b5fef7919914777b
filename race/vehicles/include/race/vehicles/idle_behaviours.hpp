#pragma once
// Components that race scenes may carry and that do nothing.

#include "engine/core/game_object.hpp"

class CheckWrongWay : public engine::BehaviourOf<CheckWrongWay> {};

class NewBehaviourScript : public engine::BehaviourOf<NewBehaviourScript> {};
