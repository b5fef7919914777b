/*
 * Checks loading materials and textures from an assets directory, and the pixel order and change
 * counter of a texture. The loading tests write small files below a temporary root and ask the
 * engine's Resources for them by path without the file extension. The texture test works on pixels
 * in memory and needs neither files nor an engine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.hpp"
#include "engine/render/resources.hpp"

namespace {

// Gives each test a fresh directory and engine, so no cached resource carries over. `e` must be
// declared before `resources`, which is initialised from it. The assets root is set after
// Resources has been obtained, so Resources has to look the root up when it loads.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("racer-resources-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Materials");
        std::filesystem::create_directories(root / "Textures");
        e.application().assetsRoot = root;
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test loads it. The folder must exist already.
    void write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }
    std::filesystem::path root;
    engine::Engine e;
    engine::Resources& resources = e.extension<engine::Resources>();
};

TEST_F(ResourcesTest, LoadsAMaterialOnceAndSharesIt) {
    write("Materials/v_Default.material.json",
          R"({"color": [1, 0.5, 0, 1], "emissionColor": [1, 1, 1], "unlit": true})");
    auto a = resources.loadMaterial("Materials/v_Default");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "v_Default");
    EXPECT_EQ(a->color, (engine::Color{1, 0.5f, 0, 1}));
    // The file gives three components here; the alpha is filled in as 1.
    EXPECT_EQ(a->emissionColor, (engine::Color{1, 1, 1, 1}));
    EXPECT_TRUE(a->unlit);
    // Compares pointers: the second load must hand out the same object, not an equal one.
    EXPECT_EQ(resources.loadMaterial("Materials/v_Default"), a);
}

TEST_F(ResourcesTest, MissingOrOtherKindGivesNothing) {
    write("Materials/broken.material.json", "not json");
    write("Textures/not_an_image.png", "nope");
    EXPECT_FALSE(resources.loadMaterial("Materials/none"));
    EXPECT_FALSE(resources.loadMaterial("Materials/broken"));
    EXPECT_FALSE(resources.loadTexture("Materials/v_Default"));
    EXPECT_FALSE(resources.loadTexture("Textures/not_an_image"));
}

TEST_F(ResourcesTest, DeeplyNestedMaterialIsRefusedWithAnError) {
    write("Materials/deep.material.json", R"({"color":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
    // The enclosing object counts as a level: 1 plus 255 arrays makes exactly 256, the deepest
    // nesting still accepted.
    write("Materials/at_limit.material.json",
          R"({"unlit": true, "extra":)" + std::string(255, '[') + std::string(255, ']') + "}");
    std::vector<std::string> errors;
    auto sub = e.log().subscribe([&](const std::string& message, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Error) errors.push_back(message);
    });
    EXPECT_FALSE(resources.loadMaterial("Materials/deep"));
    // One refused file gives one error, not one for each level or each caller on the way out.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("JSON nested deeper than 256 levels"), std::string::npos) << errors[0];
    auto kept = resources.loadMaterial("Materials/at_limit");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->unlit);
}

TEST(Texture, PixelsRunFromTheBottomRow) {
    // Decoded image rows run top-down: the first row is the top of the picture.
    const std::uint8_t rows[] = {255, 0, 0, 255, /* top */ 0, 0, 255, 255 /* bottom */};
    // One pixel wide and two high: row 0 of the input is red and becomes y = 1, and the blue
    // second row becomes y = 0.
    auto t = engine::Texture::fromImageRows(1, 2, rows);
    EXPECT_EQ(t->getPixel(0, 0), (engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(t->getPixel(0, 1), (engine::Color{1, 0, 0, 1}));

    const auto before = t->revision();
    const engine::Color grey[] = {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
    EXPECT_TRUE(t->setPixels(grey));
    // The span must cover the whole texture; one colour for two pixels is refused.
    EXPECT_FALSE(t->setPixels(std::span(grey, 1)));
    // Setting pixels alone leaves the revision as it was. It rises on apply(), so several edits
    // can be counted as one change.
    EXPECT_EQ(t->revision(), before);
    t->apply();
    EXPECT_GT(t->revision(), before);
}

}  // namespace
