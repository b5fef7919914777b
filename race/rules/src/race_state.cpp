/*
 * Puts the static race state back to its starting values through each owning class's reset; a
 * class that gains such state needs its reset called here.
 */
#include "race/rules/race_state.hpp"

#include "race/rules/lap_complete.hpp"
#include "race/rules/one_lap_race.hpp"
#include "race/rules/positions.hpp"

void resetRaceState() {
    LapComplete::resetClassState();
    LapCompleteHuman::resetClassState();
    CheckpointsMarkers::resetClassState();
    LastWaypoint::resetClassState();
    GetIndividualLap::resetClassState();
}
