/*
 * Words read errors: FieldPath::text walks the parent links to build a path such as
 * assets[2].img.url, and ReadError puts it in front of the problem.
 */
#include "engine/json/error.hpp"

#include <fmt/format.h>

#include <vector>

namespace engine::json {

namespace {

std::string describe(const std::string& path, std::string_view problem) {
    if (path.empty()) {
        return fmt::format("JSON record: {}", problem);
    }
    return fmt::format("JSON field \"{}\": {}", path, problem);
}

}  // namespace

// The base is initialised before the members, so describe reads path before it is moved from.
ReadError::ReadError(std::string path, std::string_view problem)
    : std::runtime_error(describe(path, problem)), path_(std::move(path)), problem_(problem) {}

std::string FieldPath::text() const {
    std::vector<const FieldPath*> chain;
    // The root step adds nothing, so its path is empty and describe speaks of the record.
    for (const FieldPath* step = this; step->parent_ != nullptr; step = step->parent_) {
        chain.push_back(step);
    }
    std::string text;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if ((*step)->isIndex_) {
            text += fmt::format("[{}]", (*step)->index_);
        } else {
            if (!text.empty()) {
                text += '.';
            }
            text += (*step)->key_;
        }
    }
    return text;
}

}  // namespace engine::json
