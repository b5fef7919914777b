/*
 * Feeds the recorded events back into the engine's input, in their stored order. One index, next_,
 * is shared by the calls before and during a frame and moves forward only, so each event is taken
 * once. For a frame's events to land where they were recorded, beforeFrame() has to run ahead of
 * it and update() inside it.
 */
#include "race/replay/replay_player.hpp"

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/core/input_script.hpp"
#include "engine/core/text.hpp"

namespace replay {

// The coming frame is not counted yet, hence the 1: with 10 frames counted, this applies what came
// before frame 11.
void Player::beforeFrame() { applyDue(false, engine().time().frameCount + 1); }

void Player::update() { applyDue(true, engine().time().frameCount); }

bool Player::finished() const { return engine().time().frameCount >= replay->frames; }

void Player::applyDue(bool inFrame, std::int64_t frame) {
    using Kind = engine::InputChange::Kind;
    engine::Input& input = engine().input();
    const std::vector<InputEvent>& events = replay->events;
    // Before a frame: what came before it and anything of an earlier frame; in a frame: all of it.
    auto due = [&](const InputEvent& e) { return e.frame < frame || (e.frame == frame && (inFrame || !e.inFrame)); };
    while (next_ < events.size() && due(events[next_])) {
        // next_ moves on before the event is applied, so a click whose target is absent is logged
        // and dropped, not tried again.
        const InputEvent& e = events[next_++];
        switch (e.kind) {
            case Kind::Axis: input.setAxis(e.source, e.name, e.value); break;
            case Kind::Key: input.setKey(e.name, e.value != 0); break;
            case Kind::Tap: input.tap(e.point); break;
            case Kind::Click:
            case Kind::Type: {
                engine::GameObject* target = engine().find(e.name);
                if (!target || !target->activeInHierarchy()) {
                    engine().log().write(
                        engine::LogType::Warning,
                        fmt::format("replay: no active object '{}' at frame {}", engine::fitForLog(e.name), e.frame));
                    break;
                }
                if (e.kind == Kind::Click) engine::clickObject(engine(), *target);
                else engine::typeIntoObject(engine(), *target, e.text);
                break;
            }
        }
    }
}

}  // namespace replay
