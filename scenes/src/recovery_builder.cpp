/*
 * Gives every car in a built race a CarRecovery tied to its driver component, the race lines and
 * the road. The player's also receives a full-screen fade image, which starts transparent and
 * inactive.
 */
#include "scenes/recovery_builder.hpp"

#include "race/vehicles/car_recovery.hpp"
#include "scenes/ui_builder.hpp"

namespace scenes {

namespace {

constexpr int kFadeSortingOrder = 10;  // above the head-up display and the menus

CarRecovery& recover(CarParts& car, engine::Behaviour& driver, const RaceScene& race) {
    auto& recovery = car.root->addComponent<CarRecovery>();
    recovery.driver = &driver;
    recovery.lines = race.lines;
    recovery.road = race.circuit.road;
    return recovery;
}

}  // namespace

void addRecovery(engine::Engine& e, RaceScene& race) {
    auto& screen = ui::canvas(e, "RecoveryFade", kFadeSortingOrder);
    auto& black = ui::panel(e, screen, "Fade", ui::kFill, {0, 0, 0, 0});
    auto* image = black.getComponent<engine::ui::Image>();
    // The panel covers the whole screen above the menus, so as a raycast target it would take
    // their clicks.
    image->raycastTarget = false;
    black.setActive(false);
    recover(race.player, *race.player.root->getComponent<MovementControls>(), race).fade = image;
    for (CarParts& car : race.ai) recover(car, *car.root->getComponent<CarEngine>(), race);
}

}  // namespace scenes
