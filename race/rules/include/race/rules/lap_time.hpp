#pragma once
// A lap time (minutes, seconds, tenths of a second) and its text form on three labels.

#include <string>

namespace engine {
class GameObject;
}

struct LapTime {
    int minutes = 0;
    int seconds = 0;
    float tenths = 0;  // tenths of a second, with a fraction (4.53)
};

namespace laptime {

// 3 -> "03\"", 12 -> "12\"", 100 -> "100\"".
std::string minutesText(int minutes);
// 7 -> "07.", 42 -> "42.".
std::string secondsText(int seconds);
// The running clock's form: rounded to a whole number (4.53 -> "5", 9.5 -> "10", 9.6 -> "10").
std::string tenthsClockText(float tenths);
// The result form: general float form (4.53 -> "4.53", 0.5 -> "0.5", 0 -> "0").
std::string tenthsResultText(float tenths);

// Writes the text of the text label on `label`.
void setLabel(engine::GameObject* label, std::string text);
// A lap result on three labels, written seconds, minutes, then tenths in the result form.
void showResult(engine::GameObject* minutes, engine::GameObject* seconds, engine::GameObject* tenths,
                const LapTime& lap);

}  // namespace laptime
