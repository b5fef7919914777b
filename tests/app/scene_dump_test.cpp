/*
 * Builds small scenes in a fresh engine, dumps them with dumpScene and checks the parsed JSON.
 * Mesh renderers are checked for the origin of their texture, text meshes for their display
 * fields, and a nested object for world rotation and body velocity. The component() helper finds
 * an entry by object path and component type, while renderer() makes an object whose material
 * holds a given texture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "scene_dump.hpp"

namespace {

// The first component of `type` on the object at `path` in a dump.
nlohmann::json component(const nlohmann::json& dump, const std::string& path, const std::string& type) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path)
            for (const auto& c : o["components"])
                if (c["type"] == type) return c;
    // Records a failure without stopping the caller, which carries on with a null value.
    ADD_FAILURE() << "no " << type << " on " << path;
    return {};
}

engine::MeshRenderer& renderer(engine::Engine& e, const char* name, std::shared_ptr<engine::Texture> texture) {
    auto& r = e.createObject(name).addComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>();
    // A null texture still leaves the renderer with a material, which sets "Plain" apart from
    // "Bare", where no material is assigned.
    material->setMainTexture(std::move(texture));
    r.setSharedMaterial(std::move(material));
    return r;
}

TEST(SceneDump, MeshRenderersTellWhereTheirMainTextureCameFrom) {
    engine::Engine e;
    auto downloaded = std::make_shared<engine::Texture>(2, 2);
    // This texture has both a URL and a name, and the dump is expected to show the URL; "road" has
    // only a name, so the name is shown.
    downloaded->sourceUrl = "http://127.0.0.1:8080/creative.png";
    downloaded->name = "creative";
    auto resource = std::make_shared<engine::Texture>(2, 2);
    resource->name = "road";
    renderer(e, "Downloaded", downloaded);
    renderer(e, "Resource", resource);
    renderer(e, "Made", std::make_shared<engine::Texture>(2, 2)).setEnabled(false);
    renderer(e, "Plain", nullptr);
    e.createObject("Bare").addComponent<engine::MeshRenderer>();

    const auto dump = nlohmann::json::parse(dumpScene(e));
    EXPECT_EQ(component(dump, "Downloaded", "MeshRenderer")["texture"], "http://127.0.0.1:8080/creative.png");
    EXPECT_EQ(component(dump, "Resource", "MeshRenderer")["texture"], "road");
    for (const char* path : {"Made", "Plain", "Bare"}) {
        const auto c = component(dump, path, "MeshRenderer");
        // The key must be present and null, not left out. Checking first also matters because c is
        // const, and a const lookup needs an existing key.
        ASSERT_TRUE(c.contains("texture")) << path;
        EXPECT_TRUE(c["texture"].is_null()) << path;
    }
    EXPECT_EQ(component(dump, "Made", "MeshRenderer")["enabled"], false);
    EXPECT_EQ(component(dump, "Plain", "MeshRenderer")["enabled"], true);
}

TEST(SceneDump, TextMeshesShowTheirTextColourSizeAndAnchor) {
    engine::Engine e;
    auto& caption = e.createObject("Billboard").addComponent<engine::TextMesh>();
    caption.text = "Headline";
    // These fractions are exact in binary, so the float values can be compared with the JSON
    // numbers without a tolerance.
    caption.color = {1, 0.5f, 0, 0.25f};
    caption.characterSize = 0.5f;
    caption.anchor = engine::TextAnchor::MiddleCenter;

    const auto c = component(nlohmann::json::parse(dumpScene(e)), "Billboard", "TextMesh");
    EXPECT_EQ(c["text"], "Headline");
    EXPECT_EQ(c["color"], nlohmann::json::parse("[1.0, 0.5, 0.0, 0.25]"));
    EXPECT_EQ(c["characterSize"], 0.5);
    EXPECT_EQ(c["anchor"], "MiddleCenter");
    EXPECT_EQ(c["enabled"], true);
}

TEST(SceneDump, ObjectsShowTheirWorldRotationAndBodiesTheirVelocity) {
    engine::Engine e;
    auto& parent = e.createObject("Parent");
    parent.transform().setRotation(engine::Quaternion::euler(0, 90, 0));
    auto& car = e.createObject("Car", &parent);
    // Adds to the parent's 90 degrees, giving 180 in the world. A dump of the local rotation would
    // show about 0.707 as its y part instead of 1.
    car.transform().setLocalRotation(engine::Quaternion::euler(0, 90, 0));
    car.addComponent<engine::Rigidbody>().setVelocity({1, 2, 3});

    const auto dump = nlohmann::json::parse(dumpScene(e));
    for (const auto& o : dump["objects"]) {
        if (o["path"] != "Parent/Car") continue;
        // Half a turn about the vertical in all: facing back along z.
        ASSERT_EQ(o["rotation"].size(), 4u);
        // The y part is sin(180/2) = 1 in size; its sign is dropped because a quaternion and its
        // negative are the same rotation.
        EXPECT_NEAR(std::abs(o["rotation"][1].get<double>()), 1.0, 1e-5);
        EXPECT_NEAR(o["forward"][0].get<double>(), 0.0, 1e-5);
        EXPECT_NEAR(o["forward"][2].get<double>(), -1.0, 1e-5);
        EXPECT_EQ(component(dump, "Parent/Car", "Rigidbody")["velocity"], nlohmann::json::parse("[1.0, 2.0, 3.0]"));
        // Leaving here keeps the failure below for a dump in which the car was not found.
        return;
    }
    ADD_FAILURE() << "no Parent/Car in the dump";
}

}  // namespace
