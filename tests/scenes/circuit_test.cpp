#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scenes/circuit.hpp"

namespace {

std::filesystem::path writeCircuit(const std::string& name, const std::string& json) {
    auto path =
        std::filesystem::temp_directory_path() / ("racer-circuit-" + std::to_string(::getpid()) + "-" + name + ".json");
    std::ofstream(path) << json;
    return path;
}

TEST(Circuit, BadFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* json;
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
    };
    for (const Case& c : cases) {
        auto file = writeCircuit(c.name, c.json);
        try {
            scenes::loadCircuit(file);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
        std::filesystem::remove(file);
    }
    auto same = writeCircuit("coinciding", R"({"controlPoints": [[5,5],[5,5],[5,5]]})");
    EXPECT_THROW(scenes::sampleCircuit(scenes::loadCircuit(same)), std::runtime_error);
    std::filesystem::remove(same);
}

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
        ASSERT_GT(track.size(), 100u) << name;
        for (size_t i = 0; i < track.size(); ++i) {
            float gap = engine::Vector3::distance(track.centre[i], track.centre[track.ahead(i, 1)]);
            EXPECT_NEAR(gap, track.step(), 0.25f) << name << " at " << i;
        }
        auto corners = scenes::findCorners(track, 0.8f, 10);
        EXPECT_GE(corners.size(), 2u) << name;
        EXPECT_EQ(track.atFraction(1.0f), 0u);
        EXPECT_EQ(track.pointsFor(0), 1u);
    }
}

}  // namespace
