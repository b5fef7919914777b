#pragma once
// A circuit as data: a closed centre line through control points (x, z in metres) and a road
// width, kept in a small JSON file under assets/circuits/. Sampling smooths the line through
// every control point (a closed Catmull-Rom spline) into evenly spaced points.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace scenes {

struct CircuitData {
    std::string name;
    float roadWidth = 12;
    float spacing = 2;  // metres between sampled points
    std::vector<engine::Vector2> controlPoints;
};

// Throws std::runtime_error naming the file and the fault (fewer than three points, a road width
// or point spacing out of range, bad numbers).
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
