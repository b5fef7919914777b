#pragma once
// The placings of a race against AI cars on its results panel: "1st" to "4th" beside each row and
// the winner's name. In the one-lap race they come from the times the rows show: the player's
// lap, and for each AI car its made-up finishing time when one was drawn, else the time of its
// real finish. A race of several laps gives them from its finishing order instead, whose winner
// is the first car over the line on its last lap. Put it on the results panel, so it works only
// while the panel shows.

#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"
#include "race/rules/finish_order.hpp"
#include "race/rules/one_lap_race.hpp"

class ResultPlacings : public engine::BehaviourOf<ResultPlacings> {
public:
    struct Driver {
        AiFinishLine* line = nullptr;
        const AiFinishLineRule* rule = nullptr;  // the line's class's rule (LapCOmpleteAI1::rule ...)
    };
    LapCompleteHuman* player = nullptr;
    std::vector<Driver> drivers;            // in the panel's row order
    std::vector<engine::ui::Text*> places;  // the player's row first, then the drivers'
    std::vector<std::string> names;         // the same order: who each row is
    engine::ui::Text* winner = nullptr;
    const FinishOrder* order = nullptr;  // set for a race of several laps: its rows' places

    // Every frame while the panel shows: works the placings out and writes the labels that changed.
    void update() override;
    // A row's finishing time in seconds; negative while it has none.
    float finishSeconds(size_t row) const;
    // A row's place as last shown (1 for the winner); 0 while it has none.
    int place(size_t row) const { return row < shown_.size() ? shown_[row] : 0; }

private:
    // A row's place from the rows' times; 0 while it has none.
    int placeByTime(size_t row, size_t rows) const;

    std::vector<int> shown_;
    int shownLeader_ = -2;
};

// "1st", "2nd", "3rd", "4th" ...
std::string placingName(int place);
