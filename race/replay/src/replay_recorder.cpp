/*
 * Collects input changes as the engine reports them and hands out the result as a Replay.
 * onInput() drops repeated axis values, stamps the rest with a frame and appends them, so the
 * events stay in the order the player needs. The engine has to outlive the recorder, whose
 * destructor still uses it.
 */
#include "race/replay/replay_recorder.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace replay {

Recorder::Recorder(engine::Engine& engine, Replay header) : engine_(engine), replay_(std::move(header)) {
    replay_.events.clear();
    engine_.input().setObserver(this);
}

Recorder::~Recorder() { engine_.input().setObserver(nullptr); }

void Recorder::onInput(const engine::InputChange& change) {
    using Kind = engine::InputChange::Kind;
    if (fullAt_ != 0) return;
    if (change.kind == Kind::Axis) {
        // Looked up by source and name together, as two sources may hold different values for one
        // axis.
        auto same = std::find_if(axes_.begin(), axes_.end(), [&](const AxisValue& a) {
            return a.source == change.source && a.name == change.name;
        });
        if (same == axes_.end()) {
            // Every axis starts at 0.
            if (change.value == 0) return;
            axes_.push_back({change.source, std::string(change.name), change.value});
        } else {
            if (same->value == change.value) return;
            same->value = change.value;
        }
    }
    InputEvent e;
    e.inFrame = engine_.inFrame();
    // While frame 10 runs the count is 10 and the change gets 10; between frames 10 and 11 it gets
    // 11.
    e.frame = engine_.time().frameCount + (e.inFrame ? 0 : 1);
    if (replay_.events.size() == kMaxEvents) {
        // Only whole frames are kept: the changes of this one already recorded go too.
        fullAt_ = e.frame;
        while (!replay_.events.empty() && replay_.events.back().frame >= fullAt_) replay_.events.pop_back();
        engine::logWarning(engine_.log(), fmt::format("the recording is full at frame {}: it ends there", fullAt_));
        return;
    }
    e.kind = change.kind;
    e.source = change.kind == Kind::Axis ? change.source : engine::InputSource::Script;
    e.name = change.name;
    e.value = change.value;
    e.text = change.text;
    e.point = change.point;
    replay_.events.push_back(std::move(e));
}

Replay Recorder::replay() const {
    Replay r = replay_;
    // When full, the frame it filled up in was dropped, so the last whole frame is the one before.
    r.frames = fullAt_ != 0 ? fullAt_ - 1 : engine_.time().frameCount;
    return r;
}

}  // namespace replay
