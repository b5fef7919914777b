#include <gtest/gtest.h>

#include <stb_image.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/engine.hpp"
#include "engine/platform/display.hpp"
#include "engine/render/backdrop.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/graphics_quality.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/primitives.hpp"
#include "engine/render/text_mesh.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// Draws one opaque blue box at the top-left in the GUI pass.
class GuiBox : public engine::BehaviourOf<GuiBox> {
public:
    void onGUI() override {
        auto& gui = engine().extension<engine::gui::Gui>();
        engine::gui::GUIStyle style = gui.skin.box;
        style.normalBackground = background;
        gui.box({0, 0, 40, 30}, "<b>GUI</b>", style);
    }
    std::shared_ptr<engine::Texture> background;
};

engine::GameObject& solid(engine::Engine& e, const char* name, std::shared_ptr<engine::Mesh> mesh, engine::Color color,
                          engine::Vector3 position) {
    auto& o = e.createObject(name);
    o.transform().setPosition(position);
    o.addComponent<engine::MeshFilter>().mesh = std::move(mesh);
    o.addComponent<engine::MeshRenderer>().material().color = color;
    return o;
}

void buildScene(engine::Engine& e) {
    auto& cam = e.createObject("Main Camera");
    cam.transform().setPosition({0, 3, -8});
    cam.transform().lookAt({0, 0.5f, 0});
    cam.addComponent<engine::Camera>().backgroundColor = {0.2f, 0.4f, 0.8f, 1};

    auto& mini = e.createObject("Minimap Camera");
    mini.transform().setPosition({0, 30, 0});
    mini.transform().setEulerAngles({90, 0, 0});
    auto& miniCam = mini.addComponent<engine::Camera>();
    miniCam.rect = {0.75f, 0.0f, 0.25f, 0.25f};
    miniCam.depth = 1;
    miniCam.backgroundColor = {1, 0, 1, 1};
    miniCam.farClipPlane = 5;  // sees nothing but its background

    auto& sun = e.createObject("Sun");
    sun.transform().setEulerAngles({50, 30, 0});
    sun.addComponent<engine::Light>().type = engine::LightType::Directional;

    solid(e, "Ground", engine::primitives::plane(20, 20), {0.2f, 0.7f, 0.2f, 1}, {0, 0, 0});
    solid(e, "Box", engine::primitives::cube(), {0.9f, 0.1f, 0.1f, 1}, {0, 0.5f, 0});
    auto& caption = e.createObject("Caption");
    caption.transform().setPosition({0, 2, 0});
    auto& text = caption.addComponent<engine::TextMesh>();
    text.text = "Racer";
    text.anchor = engine::TextAnchor::MiddleCenter;

    auto& canvas = e.createObject("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    auto& panel = e.createObject("Panel", &canvas);
    auto& rt = panel.addComponent<engine::ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {1, 1};
    rt.sizeDelta = {300, 120};
    panel.addComponent<engine::ui::Image>().color = {1, 1, 0, 1};
    auto& label = e.createObject("Label", &panel).addComponent<engine::ui::Text>();
    label.color = engine::Color::black();
    label.setText("Lap 1/3");

    auto background = std::make_shared<engine::Texture>(2, 2);
    const engine::Color blue[] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    EXPECT_TRUE(background->setPixels(blue));
    background->apply();
    e.createObject("Gui").addComponent<GuiBox>().background = background;
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    unsigned at(int x, int y) const {  // y from the top
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
    }
};

Pixels readPng(const std::string& path) {
    Pixels p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &channels, 4);
    if (!data) return p;
    p.rgba.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
    stbi_image_free(data);
    return p;
}

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A small window without vsync, drawing at `preset` whatever the renderer; nullptr with the
// reason in `error`.
std::unique_ptr<engine::platform::Display> openWindow(engine::Engine& e, std::string& error, bool shadows = true,
                                                      engine::GraphicsPreset preset = engine::GraphicsPreset::High) {
    e.extension<engine::GraphicsQuality>().choose(preset);
    engine::platform::DisplaySettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.vsync = false;
    settings.shadows = shadows;
    return engine::platform::Display::open(e, settings, error);
}

// Steps one frame with a screenshot requested and reads it back (empty when none was written).
Pixels shootFrame(engine::Engine& e, engine::platform::Display& window, const char* name) {
    const auto file =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".png");
    window.requestScreenshot(file.string());
    e.step(1.0f / 60);
    if (!window.screenshotWritten()) return {};
    Pixels shot = readPng(file.string());
    std::filesystem::remove(file);
    return shot;
}

// A camera at the origin looking along +z that clears to black.
engine::Camera& blackCamera(engine::Engine& e) {
    auto& camera = e.createObject("Camera").addComponent<engine::Camera>();
    camera.backgroundColor = engine::Color::black();
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    return camera;
}

// The screenshot's pixel where `camera` sees the world point.
unsigned pixelOf(const Pixels& shot, const engine::Camera& camera, const engine::platform::Display& window,
                 engine::Vector3 world) {
    const engine::Vector3 v = camera.worldToViewportPoint(world, camera.aspect(window.width(), window.height()));
    return shot.at(static_cast<int>(v.x * static_cast<float>(shot.w)),
                   static_cast<int>((1 - v.y) * static_cast<float>(shot.h)));
}

TEST(Window, DrawsSceneUiAndGuiIntoAScreenshot) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine e;
    std::string error;
    auto window = openWindow(e, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(e.presentation(), window.get());
    EXPECT_EQ(e.application().screenWidth, window->width());
    buildScene(e);

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(window->pollEvents());
        e.step(1.0f / 60);
    }
    const Pixels shot = shootFrame(e, *window, "racer-window");
    ASSERT_GT(shot.w, 0) << "no screenshot written";
    EXPECT_EQ(window->stats().cameras, 2);
    EXPECT_GE(window->stats().drawCalls, 3);  // ground, box, caption

    ASSERT_EQ(shot.w, window->width());
    ASSERT_EQ(shot.h, window->height());
    std::set<unsigned> colours;
    for (int y = 0; y < shot.h; y += 4)
        for (int x = 0; x < shot.w; x += 4) colours.insert(shot.at(x, y));
    EXPECT_GT(colours.size(), 10u);

    EXPECT_EQ(shot.at(2, 27), 0x0000FFu) << "GUI box at the top-left";
    EXPECT_EQ(shot.at(shot.w - 4, 4), 0xFFFF00u) << "UI panel at the top-right";
    EXPECT_EQ(shot.at(shot.w - 10, shot.h - 10), 0xFF00FFu) << "minimap viewport at the bottom-right";
    const unsigned box = shot.at(shot.w / 2, shot.h / 2);
    EXPECT_GT(box >> 16, 0x60u) << "lit red box in the middle";
    EXPECT_LT((box >> 8) & 0xFF, 0x40u);
}

// At Low the 3D scene is drawn at half the window's size and upscaled, the interface at the
// window's; a preset chosen while the window is open is drawn with from the next frame.
TEST(Window, LowDrawsTheSceneScaledAndTheInterfaceAtFullSize) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine e;
    std::string error;
    auto window = openWindow(e, error, true, engine::GraphicsPreset::Low);
    ASSERT_TRUE(window) << error;
    EXPECT_FALSE(e.extension<engine::GraphicsQuality>().renderer().empty());
    buildScene(e);
    for (int i = 0; i < 3; ++i) e.step(1.0f / 60);
    const Pixels low = shootFrame(e, *window, "racer-window-low");
    ASSERT_EQ(low.w, window->width()) << "no screenshot written, or not at the window's size";
    EXPECT_EQ(window->preset(), engine::GraphicsPreset::Low);
    EXPECT_EQ(window->samples(), 1);
    EXPECT_EQ(window->sceneWidth(), window->width() / 2);
    EXPECT_EQ(window->sceneHeight(), window->height() / 2);
    EXPECT_EQ(low.at(2, 27), 0x0000FFu) << "GUI box at the top-left";
    EXPECT_EQ(low.at(low.w - 4, 4), 0xFFFF00u) << "UI panel at the top-right";
    EXPECT_EQ(low.at(low.w - 10, low.h - 10), 0xFF00FFu) << "minimap viewport at the bottom-right";
    const unsigned box = low.at(low.w / 2, low.h / 2);
    EXPECT_GT(box >> 16, 0x60u) << "lit red box in the middle, upscaled over the whole window";
    EXPECT_LT((box >> 8) & 0xFF, 0x40u);
    EXPECT_EQ(low.at(low.w / 4, low.h / 5), 0x3366CCu) << "the camera's background above the ground";

    e.extension<engine::GraphicsQuality>().choose(engine::GraphicsPreset::High);
    const Pixels high = shootFrame(e, *window, "racer-window-high");
    ASSERT_EQ(high.w, window->width());
    EXPECT_EQ(window->preset(), engine::GraphicsPreset::High);
    EXPECT_EQ(window->sceneWidth(), window->width());
    EXPECT_GT(window->samples(), 1);
    EXPECT_EQ(high.at(low.w - 4, 4), 0xFFFF00u);
    EXPECT_NE(high.rgba, low.rgba);
}

// Copies of one mesh are one draw call however many there are, each at its own pose, and a
// changed pose shows in the next frame.
TEST(Window, MeshInstancesDrawEveryCopyInOneCall) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine e;
    std::string error;
    auto window = openWindow(e, error);
    ASSERT_TRUE(window) << error;

    auto& cam = e.createObject("Camera");
    cam.transform().setPosition({0, 0, -10});
    auto& camera = cam.addComponent<engine::Camera>();
    camera.backgroundColor = engine::Color::black();
    auto& row = e.createObject("Row");
    row.transform().setPosition({0, -1, 0});
    auto& copies = row.addComponent<engine::MeshInstances>();
    copies.mesh = engine::primitives::cube();
    copies.material = std::make_shared<engine::Material>();
    copies.material->color = {1, 0, 0, 1};
    copies.material->unlit = true;
    for (float x : {-4.0f, 0.0f, 4.0f}) copies.poses.push_back(engine::Matrix4x4::trs({x, 0, 0}, {}, {1, 1, 1}));

    const auto red = [&](const Pixels& shot, engine::Vector3 world) {
        return pixelOf(shot, camera, *window, world) == 0xFF0000u;
    };
    const Pixels three = shootFrame(e, *window, "racer-instances");
    ASSERT_GT(three.w, 0);
    const int calls = window->stats().drawCalls;
    for (float x : {-4.0f, 0.0f, 4.0f}) EXPECT_TRUE(red(three, {x, -1, 0})) << "copy at x " << x;
    EXPECT_FALSE(red(three, {0, 1.5f, 0}));

    // Thirty copies, one of them moved up: as many draw calls as before.
    for (int i = 0; i < 27; ++i)
        copies.poses.push_back(engine::Matrix4x4::trs({-6.0f + 0.4f * static_cast<float>(i), 0, 4}, {}, {1, 1, 1}));
    copies.poses[1] = engine::Matrix4x4::trs({0, 2.5f, 0}, {}, {1, 1, 1});
    const Pixels thirty = shootFrame(e, *window, "racer-instances");
    ASSERT_GT(thirty.w, 0);
    EXPECT_EQ(window->stats().drawCalls, calls);
    EXPECT_TRUE(red(thirty, {0, 1.5f, 0})) << "the moved copy";
    EXPECT_TRUE(red(thirty, {4, -1, 0}));
}

// A mesh as long as a circuit is drawn by the stretches in view: its piece in front of the camera
// shows wherever its object stands, and the rest is not sent.
TEST(Window, LongMeshDrawsTheStretchesInView) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine e;
    std::string error;
    auto window = openWindow(e, error, false);
    ASSERT_TRUE(window) << error;

    auto& camera = blackCamera(e);
    camera.transform().setPosition({0, 0, -10});
    // A ribbon 300 m long in its own space from x -250 to 50, made of 1 m squares in order along it,
    // standing at x +100: it reaches from -150 to 150, the camera sees it round 0 (its own -100).
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    for (int i = 0; i <= 300; ++i) {
        vertices.push_back({static_cast<float>(i) - 250, -0.5f, 0});
        vertices.push_back({static_cast<float>(i) - 250, 0.5f, 0});
    }
    // Both faces of each square, so it shows whichever way it winds.
    for (int i = 0; i < 300; ++i)
        triangles.insert(triangles.end(), {2 * i, 2 * i + 1, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 2, 2 * i, 2 * i + 3,
                                           2 * i + 1, 2 * i, 2 * i + 2, 2 * i + 3});
    auto ribbon = std::make_shared<engine::Mesh>();
    ribbon->setVertices(std::move(vertices));
    ASSERT_TRUE(ribbon->setTriangles(std::move(triangles)));
    auto& strip = e.createObject("Ribbon");
    strip.transform().setPosition({100, 0, 0});
    strip.addComponent<engine::MeshFilter>().mesh = ribbon;
    auto& material = strip.addComponent<engine::MeshRenderer>().material();
    material.color = {1, 0, 0, 1};
    material.unlit = true;

    const Pixels shot = shootFrame(e, *window, "racer-ribbon");
    ASSERT_GT(shot.w, 0) << "no screenshot written";
    for (float x : {-3.0f, 0.0f, 3.0f})
        EXPECT_EQ(pixelOf(shot, camera, *window, {x, 0, 0}), 0xFF0000u) << "ribbon at x " << x;
    EXPECT_GT(window->stats().triangles, 0);
    EXPECT_LT(window->stats().triangles, 300) << "only the stretches near the camera, of 1,200";
}

// Copies beyond the far distance are drawn with the far stand-in, nearer ones with the mesh, each
// at its own pose; without a far distance every copy has the mesh.
TEST(Window, MeshInstancesDrawFarCopiesWithTheirStandIn) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine e;
    std::string error;
    auto window = openWindow(e, error, false);
    ASSERT_TRUE(window) << error;

    auto& camera = blackCamera(e);
    // The object 5 m ahead of the camera, its copies 10 m and 60 m from it.
    auto& row = e.createObject("Row");
    row.transform().setPosition({0, 0, 5});
    auto& copies = row.addComponent<engine::MeshInstances>();
    copies.mesh = engine::primitives::cube();         // 12 triangles
    copies.farMesh = engine::primitives::quad(1, 1);  // 2, facing the camera
    copies.farDistance = 30;
    copies.material = std::make_shared<engine::Material>();
    copies.material->color = {1, 0, 0, 1};
    copies.material->unlit = true;
    const auto at = [](float x, float z) { return engine::Matrix4x4::trs({x, 0, z}, {}, {4, 4, 4}); };
    copies.poses = {at(-2, 5), at(6, 55)};

    const auto red = [&](const Pixels& shot, engine::Vector3 world) {
        return pixelOf(shot, camera, *window, world) == 0xFF0000u;
    };
    const Pixels split = shootFrame(e, *window, "racer-far-copies");
    ASSERT_GT(split.w, 0);
    EXPECT_EQ(window->stats().triangles, 12 + 2) << "the near copy whole, the far one its stand-in";
    EXPECT_TRUE(red(split, {-2, 0, 10})) << "the near copy";
    EXPECT_TRUE(red(split, {6, 0, 60})) << "the far copy at its own pose";
    EXPECT_FALSE(red(split, {0, 0, 60}));

    // Both near: the mesh for each.
    copies.poses[1] = at(2, 20);
    const Pixels near = shootFrame(e, *window, "racer-far-copies");
    ASSERT_GT(near.w, 0);
    EXPECT_EQ(window->stats().triangles, 2 * 12);
    EXPECT_TRUE(red(near, {2, 0, 25}));

    // Both far: the stand-in for each, in one call.
    copies.poses = {at(-6, 50), at(6, 55)};
    const int calls = window->stats().drawCalls;
    EXPECT_EQ(shootFrame(e, *window, "racer-far-copies").w, window->width());
    EXPECT_EQ(window->stats().triangles, 2 * 2);
    EXPECT_EQ(window->stats().drawCalls, calls);

    // No far distance: no stand-in.
    copies.farDistance = 0;
    EXPECT_EQ(shootFrame(e, *window, "racer-far-copies").w, window->width());
    EXPECT_EQ(window->stats().triangles, 2 * 12);
}

}  // namespace

namespace {

// A detailed shape's coarse mesh stands in for it in the shadow map and on a map seen from above;
// the view itself draws the detail.
TEST(Window, CoarseMeshIsDrawnOnlyInTheShadowMapAndOnMaps) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    for (const bool withMap : {false, true}) {
        engine::Engine e;
        std::string error;
        auto window = openWindow(e, error);
        ASSERT_TRUE(window) << error;
        auto& cam = e.createObject("Camera");
        cam.transform().setPosition({0, 4, -10});
        cam.transform().lookAt({0, 0, 0});
        cam.addComponent<engine::Camera>();
        if (withMap) {
            auto& mapCam = e.createObject("Map");
            mapCam.transform().setPosition({0, 30, 0});
            mapCam.transform().setEulerAngles({90, 0, 0});
            auto& map = mapCam.addComponent<engine::Camera>();
            map.orthographic = true;
            map.orthographicSize = 10;
            map.rect = {0.7f, 0.7f, 0.3f, 0.3f};
            map.depth = 1;
        }
        e.createObject("Sun").addComponent<engine::Light>().type = engine::LightType::Directional;
        e.find("Sun")->transform().setEulerAngles({50, 30, 0});
        auto detailed = engine::primitives::cylinder(1, 2, 64);
        auto coarse = engine::primitives::cube({2, 2, 2});
        auto& drum = solid(e, "Drum", detailed, {0.9f, 0.1f, 0.1f, 1}, {0, 1, 0});

        e.step(1.0f / 60);
        const int full = window->stats().triangles;
        drum.getComponent<engine::MeshFilter>()->coarseMesh = coarse;
        e.step(1.0f / 60);
        const int withCoarse = window->stats().triangles;
        const int saved = static_cast<int>(detailed->triangles().size() - coarse->triangles().size()) / 3;
        // The shadow map, and the map when there is one; never the view.
        EXPECT_EQ(full - withCoarse, saved * (withMap ? 2 : 1)) << (withMap ? "with a map" : "without a map");
    }
}

// A ring 400 m tall round the origin at radius 1, its faces inwards, in unlit red.
engine::GameObject& backdropRing(engine::Engine& e) {
    constexpr int kSegments = 32;
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    for (int i = 0; i <= kSegments; ++i) {
        const float a = static_cast<float>(i) / kSegments * 2 * engine::kPi;
        vertices.push_back({std::cos(a), -200, std::sin(a)});
        vertices.push_back({std::cos(a), 200, std::sin(a)});
    }
    for (int i = 0; i < kSegments; ++i)
        triangles.insert(triangles.end(), {2 * i, 2 * i + 1, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 2});
    auto ring = std::make_shared<engine::Mesh>();
    ring->setVertices(std::move(vertices));
    EXPECT_TRUE(ring->setTriangles(std::move(triangles)));
    auto& o = solid(e, "Ring", ring, {1, 0, 0, 1}, {0, 0, 0});
    o.getComponent<engine::MeshRenderer>()->material().unlit = true;
    o.addComponent<engine::Backdrop>();
    return o;
}

// A backdrop is drawn round every camera that clears to the sky, wherever the camera goes, once
// and behind the sky's haze, never as a mesh of the scene; without one the sky has nothing on it.
TEST(Window, BackdropIsDrawnRoundTheSkyCamerasOnly) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    for (const bool withBackdrop : {false, true}) {
        SCOPED_TRACE(withBackdrop ? "with a backdrop" : "without one");
        engine::Engine e;
        std::string error;
        auto window = openWindow(e, error, false);
        ASSERT_TRUE(window) << error;
        auto& camera = blackCamera(e);
        camera.clearFlags = engine::CameraClearFlags::Skybox;
        if (withBackdrop) backdropRing(e);

        // Near the ring's own place, and far beyond the far plane from it.
        for (const engine::Vector3 at : {engine::Vector3{0, 0, 0}, engine::Vector3{5000, 0, -4000}}) {
            camera.transform().setPosition(at);
            const Pixels shot = shootFrame(e, *window, "racer-backdrop");
            ASSERT_GT(shot.w, 0) << "no screenshot written";
            EXPECT_EQ(window->stats().drawCalls, withBackdrop ? 2 : 1) << "the sky, and the backdrop";
            // The ring's half in view (its stretches), never more than the whole of it.
            EXPECT_EQ(window->stats().triangles > 1, withBackdrop);
            EXPECT_LE(window->stats().triangles, 1 + 2 * 32);
            EXPECT_EQ(window->stats().meshesDrawn, 0);
            // Straight ahead on the horizon: the ring's red under the haze, else the sky's pale blue.
            const unsigned ahead = pixelOf(shot, camera, *window, at + engine::Vector3{0, 0, 100});
            const unsigned red = ahead >> 16, green = (ahead >> 8) & 0xFF;
            if (withBackdrop) {
                EXPECT_GT(red, green + 0x30) << std::hex << ahead;
                EXPECT_LT(red, 0xF0u) << "hazed by the fog: " << std::hex << ahead;
            } else {
                EXPECT_LT(red, green) << std::hex << ahead;
            }
        }

        camera.clearFlags = engine::CameraClearFlags::SolidColor;
        static_cast<void>(shootFrame(e, *window, "racer-backdrop"));
        EXPECT_EQ(window->stats().drawCalls, 0) << "a camera that does not clear to the sky";
    }
}

}  // namespace
