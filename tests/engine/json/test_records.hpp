/*
 * Supplies sample structs whose static fields() pairs each JSON key with a member pointer, the
 * form in which a record describes its layout to engine::json. Point is nested in Track both
 * singly and in a vector, so one Track covers nested records, lists, optionals and times. with()
 * starts from a default Track and hands it to a callable for changes.
 */
#pragma once

#include "engine/json/json.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace engine::json::test {

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
    static constexpr auto fields() { return std::tuple{field("x", &Point::x), field("y", &Point::y)}; }
};

// One field of every supported kind.
struct Track {
    std::string name;
    std::optional<std::string> nickname;
    bool open = false;
    std::int32_t laps = 0;
    std::int64_t length = 0;
    float grip = 0.0F;
    double record = 0.0;
    Point start;
    std::vector<Point> checkpoints;
    std::vector<std::string> tags;
    std::vector<int> sectors;
    Value extra;
    std::chrono::system_clock::time_point created;
    std::optional<std::chrono::system_clock::time_point> updated;

    static constexpr auto fields() {
        return std::tuple{
            field("name", &Track::name),
            field("nickname", &Track::nickname),
            field("open", &Track::open),
            field("laps", &Track::laps),
            field("length", &Track::length),
            field("grip", &Track::grip),
            field("record", &Track::record),
            field("start", &Track::start),
            field("checkpoints", &Track::checkpoints),
            field("tags", &Track::tags),
            field("sectors", &Track::sectors),
            field("extra", &Track::extra),
            field("created", &Track::created),
            field("updated", &Track::updated),
        };
    }
};

// A track with every field at its default but those `set` changes.
Track with(auto set) {
    // The callable gets this local as an lvalue, so it must take it by reference: one that takes a
    // Track by value would change a copy and leave the defaults.
    Track track;
    set(track);
    return track;
}

}  // namespace engine::json::test
