#pragma once
// Records a run's input into a Replay: while it lives it is the input's observer, and it stamps
// every change with the frame it acts in (a change made while a frame runs acts in that frame;
// one made between frames, in the next). An axis set again to the value it holds is left out.
// At kMaxEvents changes the recording is full: it ends with the frame before, and says so once.

#include <vector>

#include "engine/core/engine.hpp"
#include "race/replay/replay.hpp"

namespace replay {

class Recorder : public engine::InputObserver {
public:
    // `header` holds what the run starts from (circuit, mode, seed, fps, start values).
    Recorder(engine::Engine& engine, Replay header);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() override;

    void onInput(const engine::InputChange& change) override;
    // The recording so far; its length is the frames run up to now.
    [[nodiscard]] Replay replay() const;

private:
    struct AxisValue {
        engine::InputSource source;
        std::string name;
        float value;
    };
    engine::Engine& engine_;
    Replay replay_;
    std::vector<AxisValue> axes_;  // the last value recorded of each axis, by source
    std::int64_t fullAt_ = 0;      // the frame the recording filled up in, or 0
};

}  // namespace replay
