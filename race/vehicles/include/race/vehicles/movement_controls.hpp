#pragma once
// The player's car controller (see CarController), with reverse drive. While the scene has a
// reverse button, the controller drives in reverse as long as the button is held and shows
// revTx on the button's image then, FwdTx otherwise; without a button `reverse` keeps its scene
// value.

#include <memory>

#include "engine/render/texture.hpp"
#include "engine/ui/image.hpp"
#include "race/vehicles/car_controller.hpp"

class MovementControls : public engine::ComponentOf<MovementControls, CarController> {
public:
    MovementControls();

    engine::ui::Image* reverseButton = nullptr;
    std::shared_ptr<engine::Texture> revTx;
    std::shared_ptr<engine::Texture> FwdTx;
    bool reverse = false;

    // Follows the reverse button, then the frame's work.
    void update() override;

private:
    bool drivesInReverse() const override { return reverse; }
    void followReverseButton();
};
