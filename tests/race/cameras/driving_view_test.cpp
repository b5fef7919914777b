#include <gtest/gtest.h>

#include <stb_image.h>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/physics/physics_world.hpp"
#include "engine/platform/display.hpp"
#include "racetest/driving_view.hpp"
#include "scenes/scenes.hpp"

namespace {

// The proving ground in the window under a display (xvfb-run in CI): the chase camera follows
// the player's car, the minimap shows in its corner, and the screenshot is not one flat colour.
TEST(DrivingView, ProvingGroundScreenshot) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine e;
    e.extension<engine::PhysicsWorld>();
    engine::platform::DisplaySettings settings;
    settings.vsync = false;
    settings.showColliders = true;
    std::string error;
    auto window = engine::platform::Display::open(e, settings, error);
    ASSERT_TRUE(window) << error;

    e.application().assetsRoot = RACER_ASSETS_DIR;
    scenes::registerAll(e.scenes());
    e.loadSceneNow("physicsTest");
    engine::GameObject* car = e.find("PlayerCar");
    ASSERT_TRUE(car);
    const auto view = racetest::addDrivingView(e, car->transform());

    for (int i = 0; i < 90; ++i) {
        EXPECT_TRUE(window->pollEvents());
        e.step(1.0f / 60);
    }
    const auto file = std::filesystem::temp_directory_path() / ("racer-proving-" + std::to_string(::getpid()) + ".png");
    window->requestScreenshot(file.string());
    e.step(1.0f / 60);
    ASSERT_TRUE(window->screenshotWritten());
    EXPECT_EQ(window->stats().cameras, 2);

    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 3);
    std::filesystem::remove(file);
    ASSERT_TRUE(pixels);
    std::set<unsigned> colours;
    for (int i = 0; i < w * h; i += 7)
        colours.insert((pixels[i * 3] << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2]);
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 20u);

    // The chase camera is behind the car and looks at it.
    const engine::Vector3 toCar = car->transform().position() - view.chase->transform().position();
    EXPECT_GT(engine::Vector3::dot(toCar.normalized(), view.chase->transform().forward()), 0.99f);
}

}  // namespace
