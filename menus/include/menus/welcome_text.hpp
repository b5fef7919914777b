#pragma once
// The stored-name panel's greeting: "Welcome back" for a player whose name was stored before the
// name-entry screen opened, "Welcome" for one who has only just typed it.

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"
#include "menus/main_menu.hpp"

class WelcomeText : public engine::BehaviourOf<WelcomeText> {
public:
    MainMenu* menu = nullptr;
    engine::ui::Text* label = nullptr;

    // Every frame while the panel shows, after the menu has read the store: writes the greeting
    // when it changed.
    void update() override;

private:
    int shown_ = -1;
};
