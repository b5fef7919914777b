#pragma once
// A recorded race kept as its input: the circuit, the mode (its scene), the seed, the frame rate,
// the stored values the race starts from, every input change with the frame it acts in, and the
// poses of one lap for a ghost. Played back with the same seed and frame time, it gives the same
// race, frame for frame. A few bytes an event; our own binary format, read strictly.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/input.hpp"
#include "engine/core/math.hpp"

namespace replay {

// Raised with every change of the format; a file of another version is refused.
inline constexpr std::uint32_t kFormatVersion = 1;

// Bounds of a file we read: far above a long race, so damaged counts fail before they allocate.
inline constexpr std::size_t kMaxTextBytes = 4096;
inline constexpr std::size_t kMaxNames = 4096;
inline constexpr std::size_t kMaxEvents = 1u << 20;
inline constexpr std::size_t kMaxPoses = 1u << 20;
inline constexpr std::size_t kMaxStartValues = 64;
inline constexpr std::int64_t kMaxFrames = std::int64_t{1} << 40;
// The largest file read: what the counts above allow at their smallest encoding, and no more, so a
// file named on the command line is never read whole into memory past what a replay can hold.
inline constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// A file that is not a replay we can play: damaged, truncated, of another format version or of
// another circuit. The message names the reason.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InputEvent {
    std::int64_t frame = 1;  // the frame it acts in, counted from 1
    bool inFrame = false;    // came while that frame ran (a component's), else before it began
    engine::InputChange::Kind kind = engine::InputChange::Kind::Axis;
    engine::InputSource source = engine::InputSource::Script;  // axes only
    std::string name;                                          // axis, key or object path
    float value = 0;                                           // axis value; key: 1 down, 0 up
    std::string text;                                          // typed text
    engine::Vector2 point{};                                   // tap

    bool operator==(const InputEvent&) const = default;
};

// A stored value (preference) the race reads as it starts, as it stood when it was recorded.
struct StartValue {
    std::string key;
    std::variant<int, float, std::string> value;

    bool operator==(const StartValue&) const = default;
};

// Where the car stood `time` seconds of lap clock into the lap.
struct Pose {
    float time = 0;
    engine::Vector3 position{};
    engine::Quaternion rotation{};

    bool operator==(const Pose& o) const {
        return time == o.time && position.x == o.position.x && position.y == o.position.y &&
               position.z == o.position.z && rotation.x == o.rotation.x && rotation.y == o.rotation.y &&
               rotation.z == o.rotation.z && rotation.w == o.rotation.w;
    }
};

struct Replay {
    std::string circuit{};  // the circuit's name
    std::string mode{};     // the race scene
    std::uint64_t seed = 0;
    int fps = 60;             // frames run at 1/fps seconds each
    std::int64_t frames = 0;  // how many the recorded run ran
    std::vector<StartValue> start{};
    std::vector<InputEvent> events{};  // in the order they came: by frame, before-frame ones first
    std::vector<Pose> lap{};           // one lap's poses by lap time (the ghost's), or none

    bool operator==(const Replay&) const = default;
};

// The file's bytes.
[[nodiscard]] std::string encode(const Replay& replay);
// Reads a whole file's bytes; throws ReplayError naming what is wrong (not a replay, another
// format version, truncated, a value out of its range, bytes after the end).
[[nodiscard]] Replay decode(std::string_view bytes);

// Reads `file` (a regular file); throws ReplayError naming the file and the reason.
[[nodiscard]] Replay load(const std::filesystem::path& file);
// Throws ReplayError, naming `file`, when `replay` is of another circuit or mode than these.
void expectRace(const Replay& replay, const std::filesystem::path& file, std::string_view circuit,
                std::string_view mode);
// Like load(), and refuses a replay of another circuit or mode than the one asked for.
[[nodiscard]] Replay loadFor(const std::filesystem::path& file, std::string_view circuit, std::string_view mode);
// Writes `file` atomically; an empty text on success, else what failed.
[[nodiscard]] std::string save(const std::filesystem::path& file, const Replay& replay);

}  // namespace replay
