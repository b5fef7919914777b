/*
 * Works out each row's place, either from the finishing order when one is set or by comparing
 * finishing times, and writes the place labels and the winner's name. The last shown values are
 * kept, so a label is touched only on a change.
 */
#include "race/hud/result_placings.hpp"

#include <algorithm>

#include <fmt/format.h>

std::string placingName(int place) {
    const int lastTwo = place % 100;
    const char* suffix = "th";
    // 11 to 13 keep "th" in every hundred: 112 gives "112th", while 22 gives "22nd".
    if (lastTwo < 11 || lastTwo > 13) {
        if (place % 10 == 1) suffix = "st";
        else if (place % 10 == 2) suffix = "nd";
        else if (place % 10 == 3) suffix = "rd";
    }
    return fmt::format("{}{}", place, suffix);
}

namespace {
float seconds(const ClockCapture& lap) {
    return static_cast<float>(lap.mins) * 60 + static_cast<float>(lap.secs) + lap.millis / 10;
}
}  // namespace

float ResultPlacings::finishSeconds(size_t row) const {
    if (row == 0) return player && LapCompleteHuman::lapdone_Human > 0 ? seconds(*player) : -1;
    // Row 0 is the player, so row 1 is drivers[0]; the row must not exceed drivers.size().
    const Driver& d = drivers[row - 1];
    if (!d.line) return -1;
    if (d.line->timeExhausted > 0) return d.line->timeExhausted;
    if (d.rule && *d.rule->counter > d.rule->initialCount) return seconds(*d.line);
    return -1;
}

int ResultPlacings::placeByTime(size_t row, size_t rows) const {
    const float mine = finishSeconds(row);
    if (mine < 0) return 0;
    // Ahead: a faster time, or the same time on an earlier row.
    int place = 1;
    // Times of 80, 75 and 80 give places 2, 1 and 3: the tie goes to the earlier row, so no two
    // finished rows share a place.
    for (size_t o = 0; o < rows; ++o) {
        const float other = finishSeconds(o);
        if (o != row && other >= 0 && (other < mine || (other == mine && o < row))) ++place;
    }
    return place;
}

void ResultPlacings::update() {
    const size_t rows = std::min(places.size(), order ? order->cars.size() : drivers.size() + 1);
    shown_.resize(rows, 0);
    int leader = -1;
    for (size_t r = 0; r < rows; ++r) {
        const int place = order ? order->place(r) : placeByTime(r, rows);
        // Only a car that has finished first wins.
        if (place == 1 && (!order || order->cars[r]->finishPlace() == 1)) leader = static_cast<int>(r);
        // Entries start at 0, so a row without a place keeps its label's own text at first.
        if (place == shown_[r]) continue;
        shown_[r] = place;
        if (places[r]) places[r]->setText(place > 0 ? placingName(place) : "-");
    }
    // shownLeader_ starts at -2, which differs from the -1 for no leader, so the first update
    // clears the winner label.
    if (!winner || leader == shownLeader_) return;
    shownLeader_ = leader;
    const std::string text = leader >= 0 && static_cast<size_t>(leader) < names.size()
                                 ? fmt::format("Winner: {}", names[static_cast<size_t>(leader)])
                                 : std::string();
    winner->setText(text);
}
