#pragma once
// The three race modes: the scene that runs each, the title it goes by on screen, and the menu
// button that picks it. Every list of the modes (menus, scene list, command line, autopilot)
// reads this one.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace race_modes {

struct RaceMode {
    const char* scene;       // scene name, as loaded and given to --mode
    const char* title;       // as the menu and the race scene show it
    const char* menuButton;  // the mode menu's button object
};

inline constexpr RaceMode kTimeChallenge{"timeChallenge", "Time Challenge", "TimeChallengeButton"};
inline constexpr RaceMode kBestTimeAttack{"bestTimeAttack", "Best Time Attack", "BestTimeAttackButton"};
inline constexpr RaceMode kGrandPrix{"bestTimeAttackNew", "Grand Prix", "GrandPrixButton"};

// In menu order.
inline constexpr std::array<RaceMode, 3> kAll{kTimeChallenge, kBestTimeAttack, kGrandPrix};

// The scene names of kAll, in its order.
inline std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (const RaceMode& mode : kAll) names.emplace_back(mode.scene);
    return names;
}

// The mode that `scene` runs; nullptr for a scene that is no race.
inline const RaceMode* find(std::string_view scene) {
    for (const RaceMode& mode : kAll)
        if (scene == mode.scene) return &mode;
    return nullptr;
}

}  // namespace race_modes
