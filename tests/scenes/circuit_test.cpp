/*
 * Checks that circuit files in JSON are read into CircuitData, sampled into a closed track, or
 * refused with a message that names the cause. Most tests take the same path: writeCircuit puts
 * JSON text in a temporary file, scenes::loadCircuit reads it, and the test compares fields or
 * looks for a phrase in the std::runtime_error before it removes the file. Because refusals are
 * matched by substring, rewording a loader message can break tests here. The game's own circuits
 * go on through scenes::sampleCircuit, where the spacing of the finished loop is measured.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "scenes/circuit.hpp"

namespace {

// Returns the path of a fresh file in the system's temporary directory; the caller has to remove
// it. An existing file of the same name is overwritten.
std::filesystem::path writeCircuit(const std::string& name, const std::string& json) {
    // The process id keeps test processes that run side by side from writing over each other's
    // files, while the name separates the files within one process.
    auto path =
        std::filesystem::temp_directory_path() / ("racer-circuit-" + std::to_string(::getpid()) + "-" + name + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream would still be open at the return, and its text might not have reached the file when
    // the loader reads it.
    std::ofstream(path) << json;
    return path;
}

// Each row spoils one thing in a file whose other parts are meant to pass, so the phrase found in
// the message shows which check refused it. A new row needs valid control points, such as the
// triangle used here, unless the points are what it tests.
TEST(Circuit, BadFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* json;
        // A part of the expected message, not the whole of it. For list entries it often includes
        // the zero-based index, as in "billboard 0", so the loader must say which entry is wrong.
        const char* reason;
    };
    const Case cases[] = {
        {"two-points", R"({"controlPoints": [[0,0],[10,0]]})", "at least three"},
        {"huge-spacing", R"({"spacing": 250, "controlPoints": [[0,0],[900,0],[450,700]]})", "spacing"},
        {"tiny-spacing", R"({"spacing": 1e-30, "controlPoints": [[0,0],[900,0],[450,700]]})", "spacing"},
        {"narrow-road", R"({"roadWidth": 0, "controlPoints": [[0,0],[90,0],[45,70]]})", "roadWidth"},
        {"far-away", R"({"controlPoints": [[0,0],[9e9,0],[45,70]]})", "5000"},
        {"not-numbers", R"({"controlPoints": [["a",0],[90,0],[45,70]]})", "not valid"},
        {"not-json", "controlPoints", "not valid"},
        {"billboard-size",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": [{"at": 0.5, "size": "Ratio1x1"}]})",
         "no ad size is named \"Ratio1x1\""},
        {"billboard-at",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": [{"at": 1.5, "size": "Ratio320x50"}]})",
         "billboard 0: \"at\""},
        {"billboard-side",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": [{"at": 0, "size": "Ratio320x50", "side": "up"}]})",
         "\"side\""},
        {"billboard-floor",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": [{"at": 0, "size": "Ratio320x50", "bidfloor": -1}]})",
         "\"bidfloor\""},
        {"billboard-no-size", R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": [{"at": 0}]})", "size"},
        {"billboards-not-a-list", R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": 3})", "must be a list"},
        {"placement-kind",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [{"kind": "blimp", "at": 0, "adUnitId": "u"}]})",
         "placement 0: \"kind\""},
        {"placement-at",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [{"kind": "sign", "at": -0.1, "adUnitId": "u"}]})",
         "placement 0: \"at\""},
        {"placement-side",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [{"kind": "sign", "at": 0, "side": "up", "adUnitId": "u"}]})",
         "placement 0: \"side\""},
        {"placement-no-unit", R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [{"kind": "sign", "at": 0}]})",
         "adUnitId"},
        {"placement-empty-unit",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [{"kind": "sign", "at": 0, "adUnitId": ""}]})",
         "\"adUnitId\" must be"},
        {"placement-unit-with-newline",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [{"kind": "sign", "at": 0, "adUnitId": "a\nb"}]})",
         "\"adUnitId\" must be"},
        {"placements-not-a-list", R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": {}})", "must be a list"},
        {"dressing-not-an-object", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": []})", "\"dressing\""},
        {"dressing-theme", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"theme": "moon"}})", "\"theme\""},
        {"dressing-trees", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"trees": 1e9}})", "\"trees\""},
        {"dressing-trees-negative", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"trees": -1}})",
         "\"trees\""},
        {"dressing-containers", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"containers": 2.5}})",
         "\"containers\""},
        {"dressing-seed", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"seed": "seven"}})", "\"seed\""},
        {"dressing-gantry", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"gantry": 1}})", "not valid"},
        {"grandstand-side",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"grandstands": [{"at": 0.1, "side": "outside"}]}})",
         "grandstand 0: \"side\""},
        {"pit-length",
         R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"pits": [{"at": 0.1, "side": "left", "length": 1e6}]}})",
         "pit 0: \"length\""},
        {"pit-at", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"pits": [{"at": 2, "side": "left"}]}})",
         "pit 0: \"at\""},
        {"grandstands-not-a-list", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {"grandstands": 1}})",
         "must be a list"},
    };
    for (const Case& c : cases) {
        auto file = writeCircuit(c.name, c.json);
        // A bare EXPECT_THROW would not show the message, so the exception is caught by hand.
        // ADD_FAILURE does not throw or return, so after an unexpected success the file is still
        // removed and the next case still runs.
        try {
            scenes::loadCircuit(file);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            // The message must name the file as well as the reason, so that a player or designer
            // with several circuits knows which one to mend.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
        std::filesystem::remove(file);
    }
    // Three points meet the minimum count, but all lie at (5,5), so the loop has no length to
    // divide into steps. The statement below accepts a throw from either the loader or the
    // sampler.
    auto same = writeCircuit("coinciding", R"({"controlPoints": [[5,5],[5,5],[5,5]]})");
    EXPECT_THROW(scenes::sampleCircuit(scenes::loadCircuit(same)), std::runtime_error);
    std::filesystem::remove(same);
}

// The four entries differ in side, size and position, so a list read out of order fails. The
// positions 0 and 1 are both ends of the accepted range; 1.5 is refused in the table of bad files.
TEST(Circuit, BillboardsAreReadInOrderWithTheirDefaults) {
    auto file = writeCircuit("billboards", R"({"controlPoints": [[0,0],[90,0],[45,70]], "billboards": [
        {"at": 0.25, "size": "Ratio728x90", "bidfloor": 0.75, "side": "left"},
        {"at": 1, "size": "Ratio320x50", "side": "right"},
        {"at": 0, "size": "Ratio300x250", "side": "outside"},
        {"at": 0.5, "size": "Ratio160x600"}]})");
    // The list is held by value, so it outlives both the loaded circuit and the file. Removing the
    // file before the assertions means that a fatal ASSERT cannot leave it behind.
    const auto billboards = scenes::loadCircuit(file).billboards;
    std::filesystem::remove(file);
    ASSERT_EQ(billboards.size(), 4u);
    // 0.25 and 0.75 are exact in binary, so plain equality is enough for them.
    EXPECT_EQ(billboards[0].at, 0.25f);
    EXPECT_EQ(billboards[0].size, VorsaSdkScript::ImageRatio::Ratio728x90);
    EXPECT_EQ(billboards[0].bidfloor, 0.75f);
    EXPECT_EQ(billboards[0].side, scenes::RoadSide::Left);
    EXPECT_EQ(billboards[1].side, scenes::RoadSide::Right);
    // The second entry gives no bidfloor, so this is the default of 0.
    EXPECT_EQ(billboards[1].bidfloor, 0.0f);
    EXPECT_EQ(billboards[2].side, scenes::RoadSide::Outside);
    // The last entry gives no side and must come out the same as the third, which asks for
    // "outside" by name.
    EXPECT_EQ(billboards[3].side, scenes::RoadSide::Outside);
    EXPECT_EQ(billboards[3].size, VorsaSdkScript::ImageRatio::Ratio160x600);

    auto none = writeCircuit("no-billboards", R"({"controlPoints": [[0,0],[90,0],[45,70]]})");
    // Both lists are optional: a file with control points alone loads with none of either, rather
    // than being refused.
    EXPECT_TRUE(scenes::loadCircuit(none).billboards.empty());
    EXPECT_TRUE(scenes::loadCircuit(none).placements.empty());
    std::filesystem::remove(none);
}

TEST(Circuit, PlacementsAreReadInOrder) {
    auto file = writeCircuit("placements", R"({"controlPoints": [[0,0],[90,0],[45,70]], "placements": [
        {"kind": "screen", "at": 0.97, "side": "left", "adUnitId": "unit-screen"},
        {"kind": "sign", "at": 0.5, "adUnitId": "unit-sign"}]})");
    const auto placements = scenes::loadCircuit(file).placements;
    std::filesystem::remove(file);
    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(placements[0].kind, scenes::PlacementKind::Screen);
    // 0.97 has no exact binary form, so this equality holds only if the loader arrives at the same
    // float as the literal does.
    EXPECT_EQ(placements[0].at, 0.97f);
    EXPECT_EQ(placements[0].side, scenes::RoadSide::Left);
    EXPECT_EQ(placements[0].adUnitId, "unit-screen");
    EXPECT_EQ(placements[1].kind, scenes::PlacementKind::Sign);
    // A placement without a side falls back to Outside, just as a billboard does.
    EXPECT_EQ(placements[1].side, scenes::RoadSide::Outside);
    EXPECT_EQ(placements[1].adUnitId, "unit-sign");
}

TEST(Circuit, DressingIsReadWithItsDefaults) {
    // The seed is 2^32 - 1, the largest 32-bit unsigned value. A loader that went through a signed
    // 32-bit integer or a float could not return it unchanged.
    auto file = writeCircuit("dressing", R"({"controlPoints": [[0,0],[90,0],[45,70]], "dressing": {
        "theme": "harbour", "trees": 12, "seed": 4294967295, "tyreStacks": true, "gantry": true, "containers": 7,
        "grandstands": [{"at": 0.25, "side": "right", "length": 30}, {"at": 0.5, "side": "left"}],
        "pits": [{"at": 0.75, "side": "left", "length": 200}]}})");
    const scenes::DressingData d = scenes::loadCircuit(file).dressing;
    std::filesystem::remove(file);
    EXPECT_EQ(d.theme, scenes::DressingTheme::Harbour);
    EXPECT_EQ(d.trees, 12);
    EXPECT_EQ(d.seed, 4294967295u);
    EXPECT_TRUE(d.tyreStacks);
    EXPECT_TRUE(d.gantry);
    EXPECT_EQ(d.containers, 7);
    ASSERT_EQ(d.grandstands.size(), 2u);
    EXPECT_EQ(d.grandstands[0].side, scenes::RoadSide::Right);
    EXPECT_FLOAT_EQ(d.grandstands[0].length, 30);
    // The second grandstand gives no length, so 40 is the default; the first keeps its own 30.
    EXPECT_FLOAT_EQ(d.grandstands[1].length, 40);
    ASSERT_EQ(d.pits.size(), 1u);
    EXPECT_FLOAT_EQ(d.pits[0].at, 0.75f);

    // A file without scenery still loads, with none.
    auto bare = writeCircuit("no-dressing", R"({"controlPoints": [[0,0],[90,0],[45,70]]})");
    const scenes::DressingData none = scenes::loadCircuit(bare).dressing;
    std::filesystem::remove(bare);
    EXPECT_EQ(none.trees, 0);
    EXPECT_EQ(none.containers, 0);
    EXPECT_FALSE(none.gantry || none.tyreStacks);
    EXPECT_TRUE(none.grandstands.empty() && none.pits.empty());
}

// Tries every list at exactly its limit and at one more, which catches a comparison that is off by
// one in either direction. For pits, 4 entries must load and 5 must be refused.
TEST(Circuit, EachListIsReadUpToItsLimitAndRefusedPastIt) {
    struct Case {
        const char* key;
        const char* entry;
        size_t limit;
        // Grandstands and pits sit inside the "dressing" object; the other two lists are members
        // of the file's top level.
        bool inDressing;
        // The lists have different element types, so each row brings its own way to get the size.
        // The lambdas capture nothing, which is what lets them convert to a plain function
        // pointer.
        size_t (*count)(const scenes::CircuitData&);
    };
    const Case cases[] = {
        {"billboards", R"({"at": 0.5, "size": "Ratio320x50"})", 100, false,
         [](const scenes::CircuitData& d) { return d.billboards.size(); }},
        {"placements", R"({"kind": "sign", "at": 0.5, "adUnitId": "unit-a"})", 20, false,
         [](const scenes::CircuitData& d) { return d.placements.size(); }},
        {"grandstands", R"({"at": 0.5, "side": "left"})", 8, true,
         [](const scenes::CircuitData& d) { return d.dressing.grandstands.size(); }},
        {"pits", R"({"at": 0.5, "side": "right"})", 4, true,
         [](const scenes::CircuitData& d) { return d.dressing.pits.size(); }},
    };
    for (const Case& c : cases) {
        for (const size_t n : {c.limit, c.limit + 1}) {
            std::string list;
            for (size_t i = 0; i < n; ++i) {
                // Commas go between entries only, since JSON allows none after the last.
                if (i) list += ',';
                list += c.entry;
            }
            const std::string member = fmt::format(R"("{}": [{}])", c.key, list);
            // Doubled braces stand for single ones in a format string. For pits the member becomes
            // "dressing": {"pits": [...]}, while billboards are put straight beside the control
            // points.
            const std::string json = fmt::format(R"({{"controlPoints": [[0,0],[90,0],[45,70]], {}}})",
                                                 c.inDressing ? fmt::format(R"("dressing": {{{}}})", member) : member);
            auto file = writeCircuit(fmt::format("{}-{}", c.key, n), json);
            if (n == c.limit) {
                EXPECT_EQ(c.count(scenes::loadCircuit(file)), n) << c.key;
            } else {
                try {
                    scenes::loadCircuit(file);
                    ADD_FAILURE() << n << " " << c.key << " were accepted";
                } catch (const std::runtime_error& e) {
                    // The message has to give the actual count, the key and the limit, for example
                    // "101 billboards are more than 100".
                    const std::string reason = fmt::format("{} {} are more than {}", n, c.key, c.limit);
                    EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
                }
            }
            std::filesystem::remove(file);
        }
    }
}

// The nesting sits under "extra", a key the loader otherwise ignores, so depth is the only reason
// to refuse the file. With the outer object the first file is 100001 levels deep.
TEST(Circuit, DeeplyNestedFileIsRefusedWithTheLimit) {
    const std::string points = R"("controlPoints": [[0,0],[90,0],[45,70]])";
    auto deep = writeCircuit(
        "deep", "{" + points + R"(, "extra":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
    try {
        scenes::loadCircuit(deep);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(deep.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("JSON nested deeper than 256 levels"), std::string::npos) << e.what();
    }
    // The outer object counts as one level, so 255 arrays inside it make exactly 256, the deepest
    // that is accepted.
    auto atLimit =
        writeCircuit("at-limit", "{" + points + R"(, "extra":)" + std::string(255, '[') + std::string(255, ']') + "}");
    EXPECT_EQ(scenes::loadCircuit(atLimit).controlPoints.size(), 3u);
    std::filesystem::remove(deep);
    std::filesystem::remove(atLimit);
}

TEST(Circuit, TheGameCircuitsSampleIntoClosedEvenLoops) {
    for (const char* name : {"circuits/harbour_oval.json", "circuits/grand_loop.json"}) {
        const auto file = std::filesystem::path(RACER_ASSETS_DIR) / name;
        scenes::CircuitTrack track = scenes::sampleCircuit(scenes::loadCircuit(file));
        // Without a lower bound, an empty track would pass the loop below without a single check.
        ASSERT_GT(track.size(), 100u) << name;
        for (size_t i = 0; i < track.size(); ++i) {
            // For the last point, one step ahead has to lead back to the first, so the gap that
            // closes the loop is measured like the others.
            float gap = engine::Vector3::distance(track.centre[i], track.centre[track.ahead(i, 1)]);
            EXPECT_NEAR(gap, track.step(), 0.25f) << name << " at " << i;
        }
        auto corners = scenes::findCorners(track, 0.8f, 10);
        EXPECT_GE(corners.size(), 2u) << name;
        // The end of the lap is the same place as its start, so fraction 1 must wrap to index 0
        // and not run one past the last point.
        EXPECT_EQ(track.atFraction(1.0f), 0u);
        // Even a distance of zero is turned into one point, so a caller stepping by this number
        // still moves on.
        EXPECT_EQ(track.pointsFor(0), 1u);
    }
}

// Control points zig-zagging from one side of the allowed square to the other: a file of a few
// kilobytes whose line would run for more than a thousand kilometres.
TEST(Circuit, AHugeCircuitIsRefusedBeforeItIsBuilt) {
    // Each leg is 9800 times the square root of 2, about 13.9 km, and 200 legs with the closing
    // one make roughly 2770 km. At 0.5 m that would be some 5.5 million points, though each
    // coordinate is within the 5000 limit.
    std::string points;
    for (int i = 0; i < 200; ++i) {
        if (i) points += ",";
        points += i % 2 ? "[4900,-4900]" : "[-4900,4900]";
    }
    auto file = writeCircuit("zig-zag", R"({"spacing": 0.5, "controlPoints": [)" + points + "]}");
    ASSERT_LT(std::filesystem::file_size(file), 4096u);
    try {
        scenes::loadCircuit(file);
        ADD_FAILURE() << "the zig-zag circuit was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        // The refusal has to come from the length of the line, not from a coordinate or the
        // spacing.
        EXPECT_NE(std::string(e.what()).find("metres long"), std::string::npos) << e.what();
    }
    std::filesystem::remove(file);

    // Short enough, but too many points at its spacing: a 12 km square at 0.5 m.
    auto dense =
        writeCircuit("dense", R"({"spacing": 0.5, "controlPoints": [[0,0],[1500,0],[3000,0],[3000,1500],[3000,3000],
                    [1500,3000],[0,3000],[0,1500]]})");
    try {
        scenes::loadCircuit(dense);
        ADD_FAILURE() << "the dense circuit was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(dense.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("points"), std::string::npos) << e.what();
    }
    std::filesystem::remove(dense);

    // More control points than a circuit may have points.
    std::string many = "[0,0]";
    // With the first point this makes 20001. They all coincide, so the count in the message shows
    // that the number of entries was the reason.
    for (int i = 0; i < 20000; ++i) many += ",[0,0]";
    auto crowded = writeCircuit("crowded", R"({"controlPoints": [)" + many + "]}");
    try {
        scenes::loadCircuit(crowded);
        ADD_FAILURE() << "the crowded circuit was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("20001 control points"), std::string::npos) << e.what();
    }
    std::filesystem::remove(crowded);

    // The same data made in code is refused by the sampler too.
    scenes::CircuitData data;
    for (int i = 0; i < 200; ++i)
        data.controlPoints.push_back(i % 2 ? engine::Vector2{4900, -4900} : engine::Vector2{-4900, 4900});
    EXPECT_THROW(scenes::sampleCircuit(data), std::runtime_error);
}

}  // namespace
