#pragma once
// The player's choice of personalised ads: kept in the preference store under "PersonalisedAds"
// (1 on, 0 off; on while the store has no choice) and handed to the native-ads client, where off
// means limited ad tracking. A toggle on the main menu changes it.

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"

namespace engine {
class Engine;
class Prefs;
}  // namespace engine

inline constexpr const char* kPersonalisedAdsKey = "PersonalisedAds";

// The stored choice; on when none is stored.
[[nodiscard]] bool personalisedAdsChosen(const engine::Prefs& prefs);
// Gives the stored choice to the engine's native-ads client.
void applyPersonalisedAds(engine::Engine& engine);

class PersonalisedAdsToggle : public engine::BehaviourOf<PersonalisedAdsToggle> {
public:
    engine::ui::Text* caption = nullptr;  // the toggle button's caption

    // Shows the stored choice.
    void start() override;
    // The toggle's button: flips the choice, stores it and applies it at once.
    void Toggle();

private:
    void show();
};
