/*
 * Reads a circuit file into checked data, then turns that data into evenly spaced points round a
 * closed lap. loadCircuit parses the JSON, passes billboards, placements and dressing to small
 * readers that throw on a bad value, and adds the file's path to the error. sampleCircuit lays a
 * closed Catmull-Rom curve through the control points, measures it as a dense polyline and derives
 * position, direction and turn rate at regular distances; findCorners groups those turn rates into
 * corners. Both loading and sampling go through checkSize. Point indices wrap, so the last point's
 * next neighbour is the first.
 */
#include "scenes/circuit.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/json/json.hpp"

namespace scenes {

using engine::Vector2;
using engine::Vector3;

// An absolute `relative` would replace the assets root instead of extending it, as the path
// operator / does.
std::filesystem::path assetPath(engine::Engine& e, const std::string& relative) {
    return e.application().assetsRoot / relative;
}

namespace {

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents, (p2 - p0) / 2 at p1 and
// (p3 - p1) / 2 at p2. Neighbouring pieces share these, so the line has no kink at a control
// point.
Vector2 catmullRom(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    auto axis = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

// Dense polyline points per control point; the centre line is measured along this polyline.
constexpr int kSteps = 64;

// Point `j` of the dense polyline through `cp` (closed: j runs over cp.size() * kSteps points).
Vector2 densePoint(const std::vector<Vector2>& cp, size_t j) {
    // With 64 steps, j = 130 gives i = 2 and s = 2: the piece from cp[2] to cp[3] at t = 2/64.
    // Callers keep j below cp.size() * kSteps, since cp[i] is not wrapped, and `cp` must not be
    // empty because n is a divisor.
    const size_t n = cp.size(), i = j / kSteps;
    const int s = static_cast<int>(j % kSteps);
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0,
    // where the previous point is the last one.
    return catmullRom(cp[(i + n - 1) % n], cp[i], cp[(i + 1) % n], cp[(i + 2) % n], static_cast<float>(s) / kSteps);
}

// Bounds on what one circuit may build (every sampled point brings road, kerb and barrier pieces
// with it). The shipped circuits are far inside them: Grand Loop is 1.28 km long with 641 points,
// Harbour Oval 0.79 km with 393.
constexpr float kMaxLengthMetres = 20000;
// Limits the control points as well as the sampled points.
constexpr size_t kMaxPoints = 20000;
constexpr size_t kMaxBillboards = 100;
constexpr float kMaxBidfloor = 1000;  // US dollars
constexpr size_t kMaxPlacements = 20;
constexpr size_t kMaxAdUnitIdLength = 100;
constexpr int kMaxTrees = 2000;
constexpr int kMaxContainers = 500;
constexpr size_t kMaxGrandstands = 8;
constexpr size_t kMaxPits = 4;

// The test is written as a negated range so that NaN, which fails both comparisons, is refused
// too. A value of 1 is allowed; atFraction folds it back onto the start. `index` counts from 0 in
// the messages.
float readAt(const engine::json::Value& j, const char* what, size_t index) {
    const float at = j.at("at").get<float>();
    if (!(at >= 0 && at <= 1))
        throw std::runtime_error(fmt::format("{} {}: \"at\" must be a fraction of the lap, 0 to 1", what, index));
    return at;
}

RoadSide readSide(const engine::json::Value& j, const char* what, size_t index) {
    const auto side = j.value("side", std::string("outside"));
    if (side == "left") return RoadSide::Left;
    if (side == "right") return RoadSide::Right;
    if (side != "outside")
        throw std::runtime_error(
            fmt::format("{} {}: \"side\" must be \"left\", \"right\" or \"outside\"", what, index));
    return RoadSide::Outside;
}

// The list under `key`, if the file has one, each entry read by `read`, at most `limit` of them.
template <class Read>
void readList(const engine::json::Value& doc, const char* key, size_t limit, Read read) {
    if (!doc.contains(key)) return;
    const auto& list = doc.at(key);
    if (!list.is_array()) throw std::runtime_error(fmt::format("\"{}\" must be a list", key));
    // Checked before the first entry is read, so an overlong list is refused without building
    // anything from it.
    if (list.size() > limit) throw std::runtime_error(fmt::format("{} {} are more than {}", list.size(), key, limit));
    for (size_t i = 0; i < list.size(); ++i) read(list[i], i);
}

BillboardData readBillboard(const engine::json::Value& j, size_t index) {
    BillboardData b;
    b.at = readAt(j, "billboard", index);
    const auto sizeName = j.at("size").get<std::string>();
    const auto size = VorsaSdkScript::imageRatioNamed(sizeName);
    if (!size) throw std::runtime_error(fmt::format("billboard {}: no ad size is named \"{}\"", index, sizeName));
    b.size = *size;
    b.bidfloor = j.value("bidfloor", 0.0f);
    if (!(b.bidfloor >= 0 && b.bidfloor <= kMaxBidfloor))
        throw std::runtime_error(fmt::format("billboard {}: \"bidfloor\" must be 0 to {}", index, kMaxBidfloor));
    b.side = readSide(j, "billboard", index);
    return b;
}

PlacementData readPlacement(const engine::json::Value& j, size_t index) {
    PlacementData p;
    const auto kind = j.at("kind").get<std::string>();
    if (kind == "screen") p.kind = PlacementKind::Screen;
    else if (kind == "sign") p.kind = PlacementKind::Sign;
    else throw std::runtime_error(fmt::format("placement {}: \"kind\" must be \"screen\" or \"sign\"", index));
    p.at = readAt(j, "placement", index);
    p.side = readSide(j, "placement", index);
    p.adUnitId = j.at("adUnitId").get<std::string>();
    // Bytes of non-ASCII text fail whether char is signed (they are negative) or unsigned (they
    // are above 0x7f). all_of is true for an empty string, so emptiness needs its own test below.
    const bool printable =
        std::all_of(p.adUnitId.begin(), p.adUnitId.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (p.adUnitId.empty() || p.adUnitId.size() > kMaxAdUnitIdLength || !printable)
        throw std::runtime_error(
            fmt::format("placement {}: \"adUnitId\" must be 1 to {} printable ASCII characters without spaces", index,
                        kMaxAdUnitIdLength));
    return p;
}

int readCount(const engine::json::Value& j, const char* key, int limit) {
    if (!j.contains(key)) return 0;
    const auto& v = j.at(key);
    // The range is tested as long long before the value is narrowed to int; otherwise 4294967297
    // could turn into 1 and pass.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > limit)
        throw std::runtime_error(fmt::format("dressing: \"{}\" must be a whole number, 0 to {}", key, limit));
    return static_cast<int>(v.get<long long>());
}

BuildingData readBuilding(const engine::json::Value& j, const char* what, size_t index) {
    BuildingData b;
    b.at = readAt(j, what, index);
    b.side = readSide(j, what, index);
    // readSide falls back to Outside when the file gives no side, so this also makes the side
    // mandatory for buildings.
    if (b.side == RoadSide::Outside)
        throw std::runtime_error(fmt::format("{} {}: \"side\" must be \"left\" or \"right\"", what, index));
    b.length = j.value("length", b.length);
    if (!(b.length >= 10 && b.length <= 200))
        throw std::runtime_error(fmt::format("{} {}: \"length\" must be 10 to 200 metres", what, index));
    return b;
}

DressingData readDressing(const engine::json::Value& j) {
    DressingData d;
    if (!j.is_object()) throw std::runtime_error("\"dressing\" must be an object");
    const auto theme = j.value("theme", std::string("park"));
    // "park" assigns nothing and leaves the theme DressingData starts with, so that default has to
    // stay in step with the fallback above.
    if (theme == "harbour") d.theme = DressingTheme::Harbour;
    else if (theme != "park") throw std::runtime_error("dressing: \"theme\" must be \"park\" or \"harbour\"");
    d.trees = readCount(j, "trees", kMaxTrees);
    d.containers = readCount(j, "containers", kMaxContainers);
    if (j.contains("seed")) {
        const auto& seed = j.at("seed");
        if (!seed.is_number_integer() || seed.get<long long>() < 0 || seed.get<long long>() > 0xffffffffLL)
            throw std::runtime_error("dressing: \"seed\" must be a whole number, 0 to 4294967295");
        d.seed = static_cast<unsigned>(seed.get<long long>());
    }
    d.tyreStacks = j.value("tyreStacks", false);
    d.gantry = j.value("gantry", false);
    readList(j, "grandstands", kMaxGrandstands,
             [&](const auto& b, size_t i) { d.grandstands.push_back(readBuilding(b, "grandstand", i)); });
    readList(j, "pits", kMaxPits, [&](const auto& b, size_t i) { d.pits.push_back(readBuilding(b, "pit", i)); });
    return d;
}

// Counts the control points and measures the closed centre line without keeping it, so a huge
// one is refused before anything of its size is allocated.
void checkSize(const CircuitData& data) {
    // Holds just two points at a time and adds the segments in the same order as sampleCircuit, so
    // both arrive at the same length. The comparisons are negated so that a NaN total is refused
    // as well.
    const std::vector<Vector2>& cp = data.controlPoints;
    if (cp.size() > kMaxPoints)
        throw std::runtime_error(fmt::format("{} control points are more than {}", cp.size(), kMaxPoints));
    const size_t dense = cp.size() * kSteps;
    float total = 0;
    Vector2 a = densePoint(cp, 0);
    for (size_t j = 0; j < dense; ++j) {
        Vector2 b = densePoint(cp, (j + 1) % dense);
        total += std::hypot(b.x - a.x, b.y - a.y);
        a = b;
    }
    if (!(total <= kMaxLengthMetres))
        throw std::runtime_error(
            fmt::format("the centre line is {:.0f} metres long, more than {:.0f}", total, kMaxLengthMetres));
    // The length limit alone is not enough: 20000 metres at a spacing of 0.5 would make 40000
    // points. The spacing must be positive; loadCircuit checks its range first.
    const float points = total / data.spacing;
    if (!(points <= static_cast<float>(kMaxPoints)))
        throw std::runtime_error(
            fmt::format("the centre line makes {:.0f} points at its spacing, more than {}", points, kMaxPoints));
}

}  // namespace

CircuitData loadCircuit(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(fmt::format("cannot read circuit {}", file.string()));
    // Whatever a reader or the parser throws as a std::exception leaves as a runtime_error naming
    // the file. Within the block, the point count and spacing are checked before checkSize, which
    // divides by both.
    try {
        const auto doc = engine::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        CircuitData data;
        data.name = doc.value("name", file.stem().string());
        data.roadWidth = doc.value("roadWidth", data.roadWidth);
        data.spacing = doc.value("spacing", data.spacing);
        for (auto& p : doc.at("controlPoints"))
            data.controlPoints.push_back({p.at(0).get<float>(), p.at(1).get<float>()});
        if (data.controlPoints.size() < 3) throw std::runtime_error("a circuit needs at least three control points");
        if (!(data.roadWidth >= 4 && data.roadWidth <= 60))
            throw std::runtime_error("roadWidth must be 4 to 60 metres");
        if (!(data.spacing >= 0.5f && data.spacing <= 20)) throw std::runtime_error("spacing must be 0.5 to 20 metres");
        for (Vector2 p : data.controlPoints)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 5000 || std::fabs(p.y) > 5000)
                throw std::runtime_error("control points must lie within 5000 metres of the origin");
        checkSize(data);
        readList(doc, "billboards", kMaxBillboards,
                 [&](const auto& j, size_t i) { data.billboards.push_back(readBillboard(j, i)); });
        readList(doc, "placements", kMaxPlacements,
                 [&](const auto& j, size_t i) { data.placements.push_back(readPlacement(j, i)); });
        if (doc.contains("dressing")) data.dressing = readDressing(doc.at("dressing"));
        return data;
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("circuit {} is not valid: {}", file.string(), e.what()));
    }
}

// In C++ the remainder takes the sign of the dividend, hence the second + n and % n. With 393
// points, i = 0 and offset -1 give -1, then 392. Offsets of more than a lap work too; an empty
// track does not, since n is the divisor.
size_t CircuitTrack::ahead(size_t i, long offset) const {
    long n = static_cast<long>(centre.size());
    return static_cast<size_t>(((static_cast<long>(i) + offset) % n + n) % n);
}

size_t CircuitTrack::pointsFor(float metres) const {
    // Rounds to the nearest count but gives at least one, so a caller stepping by the result
    // always moves on. At a step of 2 metres, 7 metres is 4 points and half a metre is 1.
    return std::max<size_t>(1, static_cast<size_t>(std::lround(metres / step())));
}

size_t CircuitTrack::atFraction(float fraction) const {
    // Keeps the part after the whole laps: 1 becomes 0 and -0.25 becomes 0.75. The final % catches
    // rounding up to the end: with 641 points, 0.9995 gives 641, which is point 0.
    fraction -= std::floor(fraction);
    return static_cast<size_t>(std::lround(fraction * static_cast<float>(centre.size()))) % centre.size();
}

CircuitTrack sampleCircuit(const CircuitData& data) {
    // A dense polyline first, then points every `spacing` metres along it.
    const auto& cp = data.controlPoints;
    const size_t n = cp.size();
    checkSize(data);
    std::vector<Vector2> dense;
    dense.reserve(n * kSteps);
    for (size_t j = 0; j < n * kSteps; ++j) dense.push_back(densePoint(cp, j));
    float total = 0;
    // along[i] is the distance from the start to dense[i]. The extra last entry is the full lap,
    // including the closing segment back to dense[0].
    std::vector<float> along(dense.size() + 1, 0);
    for (size_t i = 0; i < dense.size(); ++i) {
        Vector2 a = dense[i], b = dense[(i + 1) % dense.size()];
        total += std::hypot(b.x - a.x, b.y - a.y);
        along[i + 1] = total;
    }
    if (!(total >= 8 * data.spacing)) throw std::runtime_error("the circuit's line is too short for its point spacing");
    CircuitTrack track;
    track.roadWidth = data.roadWidth;
    track.length = total;
    const size_t count = std::max<size_t>(8, static_cast<size_t>(std::lround(total / data.spacing)));
    // The step is refitted to a whole number of points, so the gap from the last point to the
    // first equals the others. For 1281 metres at a spacing of 2, count is 641 and the step about
    // 1.998 metres.
    const float step = total / static_cast<float>(count);
    // Carried over between points: d only grows, so the search never goes back and the whole lap
    // takes one pass over the polyline.
    size_t seg = 0;
    for (size_t k = 0; k < count; ++k) {
        float d = step * static_cast<float>(k);
        while (seg + 1 < dense.size() && along[seg + 1] < d) ++seg;
        float segLen = along[seg + 1] - along[seg];
        // Coinciding polyline points give a segment of zero length; t = 0 then avoids dividing by
        // it. Otherwise t is the share of the segment covered: from 10 to 10.8 metres, d = 10.2
        // gives 0.25.
        float t = segLen > 0 ? (d - along[seg]) / segLen : 0;
        Vector2 a = dense[seg], b = dense[(seg + 1) % dense.size()];
        // The plane's y becomes world z, and the whole centre line lies at height 0.
        track.centre.push_back({a.x + (b.x - a.x) * t, 0, a.y + (b.y - a.y) * t});
    }
    for (size_t i = 0; i < count; ++i) {
        // The direction is taken from the previous point to the next one, which is why the centre
        // line must be complete before this loop starts. The turn loop below needs all the
        // directions in the same way.
        Vector3 f = (track.centre[track.ahead(i, 1)] - track.centre[track.ahead(i, -1)]).normalized();
        track.forward.push_back(f);
        track.left.push_back({-f.z, 0, f.x});
    }
    for (size_t i = 0; i < count; ++i) {
        float a = engine::mathf::headingDegrees(track.forward[track.ahead(i, -1)]);
        float b = engine::mathf::headingDegrees(track.forward[track.ahead(i, 1)]);
        // The two headings are two steps apart, so this is in degrees per metre: 6 degrees between
        // them at a step of 2 metres gives 1.5.
        track.turn.push_back(engine::mathf::deltaAngle(a, b) / (2 * step));
    }
    return track;
}

std::vector<Corner> findCorners(const CircuitTrack& track, float degreesPerMetre, float minLengthMetres) {
    std::vector<Corner> corners;
    const size_t n = track.size();
    const float step = track.step();
    auto turning = [&](size_t i) { return std::fabs(track.turn[i]) >= degreesPerMetre; };
    // Start scanning on a straight point so no corner is split at the seam.
    size_t start = 0;
    while (start < n && turning(start)) ++start;
    // A track that turns at every point has no straight to start from and yields no corners at
    // all.
    if (start == n) return corners;
    size_t i = 0;
    while (i < n) {
        size_t at = (start + i) % n;
        if (!turning(at)) {
            ++i;
            continue;
        }
        size_t len = 0;
        while (i + len < n && turning((start + i + len) % n)) ++len;
        // A corner holds its first and last point, both inclusive, and the last index is the
        // smaller one when the corner crosses point 0. With 641 points and start = 5, a run of 8
        // from point 638 is stored as {638, 4}; at a step of 2 metres it counts as 16 metres long.
        if (static_cast<float>(len) * step >= minLengthMetres) corners.push_back({at, (start + i + len - 1) % n});
        i += len;
    }
    return corners;
}

}  // namespace scenes
