#include "scene_dump.hpp"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/collider.hpp"
#include "engine/ui/text.hpp"

std::string dumpScene(const engine::Engine& engine) {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    engine.forEachObject([&](engine::GameObject& obj) {
        nlohmann::ordered_json o;
        o["path"] = obj.path();
        o["tag"] = obj.tag();
        o["active"] = obj.activeSelf();
        auto p = obj.transform().position();
        o["position"] = {p.x, p.y, p.z};
        nlohmann::ordered_json comps = nlohmann::ordered_json::array();
        for (auto& c : obj.components()) {
            nlohmann::ordered_json cj;
            cj["type"] = c->typeName();
            if (auto* b = dynamic_cast<const engine::Behaviour*>(c.get())) cj["enabled"] = b->enabled();
            else if (auto* col = dynamic_cast<const engine::Collider*>(c.get())) cj["enabled"] = col->enabled();
            if (auto* t = dynamic_cast<const engine::ui::Text*>(c.get())) cj["text"] = t->text();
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
    out.close();
    if (!out) throw std::runtime_error("cannot write scene dump " + file.string());
}
