// Circuit files: loaded, sampled into a track and searched for corners, as the race scene does.
// A file that is not a valid circuit, or a line too short for its spacing, fails with
// std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "fuzz_support.hpp"
#include "scenes/circuit.hpp"

// The input goes through a file because loadCircuit takes a path. Only std::runtime_error is
// swallowed, so another exception type or a failed check ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one folder serves all inputs of the process.
    static fuzz::ScratchFolder folder;
    const auto file = folder.write("circuit.json", fuzz::asText(data, size));
    try {
        const scenes::CircuitData circuit = scenes::loadCircuit(file);
        // Positions are fractions of the lap, with both 0 and 1 allowed; the size must stay below
        // kImageRatioCount.
        for (const scenes::BillboardData& b : circuit.billboards)
            fuzz::check(b.at >= 0 && b.at <= 1 && b.bidfloor >= 0 &&
                            static_cast<int>(b.size) < VorsaSdkScript::kImageRatioCount,
                        "a billboard stands on the lap with a size of the kit's and a floor of at least 0");
        const scenes::DressingData& d = circuit.dressing;
        fuzz::check(d.trees >= 0 && d.trees <= 2000 && d.containers >= 0 && d.containers <= 500 &&
                        d.grandstands.size() <= 8 && d.pits.size() <= 4,
                    "the scenery stays within its counts");
        // Grandstands and pits keep the same rules, so one loop goes over pointers to both lists
        // without copying them.
        for (const auto* list : {&d.grandstands, &d.pits})
            for (const scenes::BuildingData& b : *list)
                fuzz::check(
                    b.at >= 0 && b.at <= 1 && b.length >= 10 && b.length <= 200 && b.side != scenes::RoadSide::Outside,
                    "a building stands on one side of the lap, 10 to 200 metres long");
        const scenes::CircuitTrack track = scenes::sampleCircuit(circuit);
        // forward, left and turn run parallel to the points: one index must be valid in all of
        // them.
        fuzz::check(track.size() >= 8 && track.forward.size() == track.size() && track.left.size() == track.size() &&
                        track.turn.size() == track.size(),
                    "a track has at least eight points, each with its directions and turn");
        // Entry and exit are each checked against the track, not against each other, so no order
        // between them is required.
        for (const scenes::Corner& corner : scenes::findCorners(track, 1.5f, 10))
            fuzz::check(corner.entry < track.size() && corner.exit < track.size(), "corners lie on the track");
        fuzz::check(track.atFraction(0.5f) < track.size(), "a fraction of the lap is a point on the track");
    } catch (const std::runtime_error&) {
    }
    // Accepted and refused files both end here with 0.
    return 0;
}
