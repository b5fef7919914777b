// Replay files, read as the game reads them (from a file, for a circuit and race): a file that is
// not a replay of ours fails with replay::ReplayError alone; one that is read is written and read
// back to the same replay and holds only what the format allows.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "race/replay/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder folder;
    const auto file = folder.write("best.replay", fuzz::asText(data, size));
    replay::Replay r;
    try {
        r = replay::load(file);
    } catch (const replay::ReplayError&) {
        return 0;
    }
    fuzz::check(replay::decode(replay::encode(r)) == r, "a replay read is written and read back the same");
    std::int64_t frame = 1;
    for (const replay::InputEvent& e : r.events) {
        fuzz::check(e.frame >= frame && e.frame <= r.frames, "events are in frame order within the recording");
        fuzz::check(e.value >= -1 && e.value <= 1, "values are axis values");
        frame = e.frame;
    }
    fuzz::check(r.fps >= 1, "a frame rate");
    try {
        (void)replay::loadFor(file, r.circuit, r.mode);
    } catch (const replay::ReplayError&) {
        fuzz::check(false, "a replay loads for its own circuit and race");
    }
    return 0;
}
