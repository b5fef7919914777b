/*
 * Formats the parts of a lap time as separate strings and writes each to the text component of its
 * label. showResult() does both steps for a finished lap, while the running clock formats its own
 * parts and calls setLabel() directly.
 */
#include "race/rules/lap_time.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/game_object.hpp"
#include "engine/core/text_format.hpp"
#include "engine/ui/text.hpp"

namespace laptime {

std::string minutesText(int minutes) { return fmt::format("{:02}\"", minutes); }

std::string secondsText(int seconds) { return fmt::format("{:02}.", seconds); }

std::string tenthsClockText(float tenths) {
    // Halves round away from zero, as a fixed-point "F0" form does.
    return fmt::format("{}", static_cast<long long>(std::round(tenths)));
}

std::string tenthsResultText(float tenths) { return engine::formatGeneral(tenths); }

// The label must exist and carry a Text component, since neither pointer is tested.
void setLabel(engine::GameObject* label, std::string text) {
    label->getComponent<engine::ui::Text>()->setText(std::move(text));
}

void showResult(engine::GameObject* minutes, engine::GameObject* seconds, engine::GameObject* tenths,
                const LapTime& lap) {
    setLabel(seconds, secondsText(lap.seconds));
    setLabel(minutes, minutesText(lap.minutes));
    setLabel(tenths, tenthsResultText(lap.tenths));
}

}  // namespace laptime
