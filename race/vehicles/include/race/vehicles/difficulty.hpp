#pragma once
// How fast the computer drivers race: Easy, Normal or Hard, kept in the preference store under
// "Difficulty" as "easy", "normal" or "hard" (missing or unknown: Normal). A race scene reads it
// when it is built, so a change counts from the next race on.

#include <optional>
#include <string_view>

#include "engine/core/engine.hpp"

namespace difficulty {

enum class Level { Easy, Normal, Hard };

inline constexpr std::string_view kPrefsKey = "Difficulty";

// "easy", "normal", "hard".
std::string_view name(Level level);
// The level a name gives; nullopt for any other text.
[[nodiscard]] std::optional<Level> parse(std::string_view text);

// The level races run at: this run's override when one is set, else the stored level, Normal
// when none is stored.
[[nodiscard]] Level get(engine::Engine& e);
// Stores the level (a settings screen's choice).
void set(engine::Engine& e, Level level);
// A level for this run only, over the stored one, which stays as it is (the command line's).
void overrideForRun(engine::Engine& e, Level level);

// The factor on the computer drivers' speed limits: below 1 slower, above 1 faster.
[[nodiscard]] float paceFactor(Level level);

}  // namespace difficulty
