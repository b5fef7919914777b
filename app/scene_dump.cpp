#include "scene_dump.hpp"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "engine/ui/text.hpp"

namespace {

// Where a renderer's main texture came from: the address it was downloaded from, else its
// resource name; null for none, or one made in code.
nlohmann::ordered_json textureOrigin(const engine::MeshRenderer& renderer) {
    const auto& material = renderer.sharedMaterial();
    // A renderer may have no material, and a material no main texture; both end as null in the
    // output.
    const auto texture = material ? material->mainTexture() : nullptr;
    if (!texture) return nullptr;
    if (!texture->sourceUrl.empty()) return texture->sourceUrl;
    if (!texture->name.empty()) return texture->name;
    return nullptr;
}

const char* anchorName(engine::TextAnchor anchor) {
    static constexpr const char* kNames[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                             "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    // The names follow the enum's numeric order from 0 to 8, so 4 gives MiddleCenter; a change to
    // the enum needs the same change here.
    return kNames[static_cast<size_t>(anchor)];
}

}  // namespace

std::string dumpScene(const engine::Engine& engine) {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    engine.forEachObject([&](engine::GameObject& obj) {
        nlohmann::ordered_json o;
        o["path"] = obj.path();
        o["tag"] = obj.tag();
        o["active"] = obj.activeSelf();
        auto p = obj.transform().position();
        o["position"] = {p.x, p.y, p.z};
        const auto q = obj.transform().rotation();
        o["rotation"] = {q.x, q.y, q.z, q.w};
        const auto f = obj.transform().forward();
        o["forward"] = {f.x, f.y, f.z};
        nlohmann::ordered_json comps = nlohmann::ordered_json::array();
        for (auto& c : obj.components()) {
            nlohmann::ordered_json cj;
            cj["type"] = c->typeName();
            // Only behaviours and colliders get this key; for other components it is left out, not
            // written as true.
            if (auto* b = dynamic_cast<const engine::Behaviour*>(c.get())) cj["enabled"] = b->enabled();
            else if (auto* col = dynamic_cast<const engine::Collider*>(c.get())) cj["enabled"] = col->enabled();
            if (auto* t = dynamic_cast<const engine::ui::Text*>(c.get())) cj["text"] = t->text();
            if (auto* body = dynamic_cast<const engine::Rigidbody*>(c.get())) {
                const auto v = body->velocity();
                cj["velocity"] = {v.x, v.y, v.z};
            }
            if (auto* r = dynamic_cast<const engine::MeshRenderer*>(c.get())) cj["texture"] = textureOrigin(*r);
            // A text mesh uses the text key too, so readers find both kinds of label in one place
            // and tell them apart by type.
            if (auto* t = dynamic_cast<const engine::TextMesh*>(c.get())) {
                cj["text"] = t->text;
                cj["color"] = {t->color.r, t->color.g, t->color.b, t->color.a};
                cj["characterSize"] = t->characterSize;
                cj["anchor"] = anchorName(t->anchor);
            }
            comps.push_back(std::move(cj));
        }
        o["components"] = std::move(comps);
        objects.push_back(std::move(o));
    });
    nlohmann::ordered_json doc;
    doc["scene"] = engine.activeSceneName();
    doc["objects"] = std::move(objects);
    return doc.dump(2);
}

void writeSceneDump(const engine::Engine& engine, const std::filesystem::path& file) {
    std::ofstream out(file);
    if (!out) throw std::runtime_error("cannot write scene dump " + file.string());
    out << dumpScene(engine) << "\n";
    // Closing flushes what is still buffered, so a full disk shows in the stream's state for the
    // test below.
    out.close();
    if (!out) throw std::runtime_error("cannot write scene dump " + file.string());
}
