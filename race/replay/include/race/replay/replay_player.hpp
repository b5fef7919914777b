#pragma once
// Plays a replay's input back into a run that starts as the recorded one did (its mode, seed,
// frame time and start values). The runner calls beforeFrame() before each frame; the changes
// that came while a frame ran are applied by update(), which has to be the frame's first update,
// as the recorded run's components made them in theirs: the player's object is made before any
// other and survives scene loads.

#include "engine/core/game_object.hpp"
#include "race/replay/replay.hpp"

namespace replay {

class Player : public engine::BehaviourOf<Player> {
public:
    const Replay* replay = nullptr;  // scene value; outlives the player

    void awake() override { gameObject().dontDestroyOnLoad(); }
    // Applies the changes made before frame (frame count + 1) began.
    void beforeFrame();
    // Applies the changes made while this frame ran.
    void update() override;
    // Whether the recorded run's frames have all run.
    [[nodiscard]] bool finished() const;

private:
    void applyDue(bool inFrame, std::int64_t frame);
    std::size_t next_ = 0;
};

}  // namespace replay
