#pragma once
// A circuit as data: a closed centre line through control points (x, z in metres), a road width
// and the billboards beside the road, kept in a small JSON file under assets/circuits/. Sampling
// smooths the line through every control point (a closed Catmull-Rom spline) into evenly spaced
// points.
//
//   {"name": "...", "roadWidth": 14, "spacing": 2, "controlPoints": [[0, 0], [60, 0], ...],
//    "billboards": [{"at": 0.05, "size": "Ratio300x250", "bidfloor": 0.5, "side": "right"}, ...],
//    "placements": [{"kind": "screen", "at": 0.97, "side": "left", "adUnitId": "..."}, ...]}
//
// A billboard's or placement's "side" (of the direction of travel) is optional: without it the
// board stands on the outside of the bend there. A placement shows a native ad of its own ad
// unit: a "screen" is a big screen on a stand, a "sign" a wide sign on a low wall.
//
// The scenery round the road is optional too, every field of it ("dressing" absent: none):
//   "dressing": {"theme": "park" | "harbour", "trees": 160, "seed": 7, "tyreStacks": true,
//                "gantry": true, "containers": 40,
//                "grandstands": [{"at": 0.97, "side": "left", "length": 40}],
//                "pits": [{"at": 0.95, "side": "right", "length": 60}]}

#include <filesystem>
#include <string>
#include <vector>

#include "adkit/services/ad_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/math.hpp"

namespace scenes {

enum class RoadSide { Outside, Left, Right };

// A billboard stand beside the road and the ad slot it carries.
struct BillboardData {
    float at = 0;  // where along the lap, as a fraction of its length from the start line (0 to 1)
    RoadSide side = RoadSide::Outside;
    VorsaSdkScript::ImageRatio size = VorsaSdkScript::ImageRatio::Ratio300x250;
    float bidfloor = 0;  // the slot's minimum bid, US dollars
};

enum class PlacementKind { Screen, Sign };

// A fixed native ad placement beside the road, with the outside ad network's ad unit it shows.
struct PlacementData {
    PlacementKind kind = PlacementKind::Screen;
    float at = 0;  // as for a billboard
    RoadSide side = RoadSide::Outside;
    std::string adUnitId;  // 1 to 100 printable ASCII characters
};

enum class DressingTheme { Park, Harbour };

// A building beside the road (a grandstand, a pit building), facing it.
struct BuildingData {
    float at = 0;  // as for a billboard
    RoadSide side = RoadSide::Left;
    float length = 40;  // metres along the road, 10 to 200
};

// The scenery: only its buildings are solid, beyond the barriers, so it changes how a race looks
// and where the cameras may stand, nothing else.
struct DressingData {
    DressingTheme theme = DressingTheme::Park;
    int trees = 0;                          // 0 to 2000
    unsigned seed = 1;                      // where the trees and containers stand
    bool tyreStacks = false;                // on the outside of each corner, behind the barrier
    bool gantry = false;                    // over the start line
    int containers = 0;                     // stacked beside the circuit (harbour), 0 to 500
    std::vector<BuildingData> grandstands;  // at most 8
    std::vector<BuildingData> pits;         // at most 4
};

struct CircuitData {
    std::string name;
    float roadWidth = 12;
    float spacing = 2;  // metres between sampled points
    std::vector<engine::Vector2> controlPoints;
    std::vector<BillboardData> billboards;
    std::vector<PlacementData> placements;
    DressingData dressing;
};

// Throws std::runtime_error naming the file and the fault (fewer than three points, a road width
// or point spacing out of range, bad numbers, a billboard of an unknown size or side, a placement
// of an unknown kind or with a bad ad unit id, scenery of an unknown theme or out of its ranges,
// or out of range).
CircuitData loadCircuit(const std::filesystem::path& file);

struct CircuitTrack {
    std::vector<engine::Vector3> centre;   // y = 0; point 0 is the start line
    std::vector<engine::Vector3> forward;  // unit direction of travel
    std::vector<engine::Vector3> left;     // unit, to the left of travel, level
    std::vector<float> turn;               // heading change per metre at each point, degrees (+ right)
    float roadWidth = 12;
    float length = 0;

    size_t size() const { return centre.size(); }
    // Metres between neighbouring points.
    float step() const { return length / static_cast<float>(centre.size()); }
    // How many points make `metres` of road (at least one).
    size_t pointsFor(float metres) const;
    // Index `offset` points on from `i`, round the loop.
    size_t ahead(size_t i, long offset) const;
    // Point nearest to `fraction` (0..1) of the lap length from the start.
    size_t atFraction(float fraction) const;
};

// Throws std::runtime_error when the line is too short for its spacing (coinciding points).
CircuitTrack sampleCircuit(const CircuitData& data);

// A corner: a stretch of points turning faster than a threshold, from entry to exit.
struct Corner {
    size_t entry;
    size_t exit;
};
std::vector<Corner> findCorners(const CircuitTrack& track, float degreesPerMetre, float minLengthMetres);

// `relative` under the engine's assets root.
std::filesystem::path assetPath(engine::Engine& e, const std::string& relative);

}  // namespace scenes
