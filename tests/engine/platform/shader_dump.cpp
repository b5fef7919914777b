// Writes every renderer shader as the driver would see it, for an offline validator:
// <folder>/<name>-es.vert|frag (GLSL ES 3.00) and <name>-core.vert|frag (GLSL 3.30 core).
//   shader_dump <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shaders.hpp"

namespace {

// Joins the pieces into one file behind the version line, which GLSL requires ahead of all other
// code. Null entries are unused slots and are skipped. If the file cannot be opened, the stream
// stays failed through the writes and the result is false.
bool write(const std::filesystem::path& file, engine::platform::GlslDialect dialect,
           const std::array<const char*, engine::platform::ShaderSource::kMaxPieces>& pieces) {
    std::ofstream out(file, std::ios::binary);
    out << engine::platform::glslVersionLine(dialect);
    for (const char* piece : pieces)
        if (piece) out << piece;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shader_dump <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // The error code is not examined here: if the folder cannot be made, the first write fails and
    // reports it.
    std::filesystem::create_directories(folder, ec);
    using engine::platform::GlslDialect;
    for (const auto* shader : engine::platform::kAllShaders)
        for (const auto& [dialect, suffix] :
             {std::pair{GlslDialect::Es300, "-es"}, {GlslDialect::Desktop330, "-core"}}) {
            const std::string stem = std::string(shader->name) + suffix;
            // Stops at the first file that fails and returns 1, which a script can tell from 2 for
            // wrong arguments.
            if (!write(folder / (stem + ".vert"), dialect, shader->vertex) ||
                !write(folder / (stem + ".frag"), dialect, shader->fragment)) {
                std::fprintf(stderr, "shader_dump: cannot write %s in %s\n", stem.c_str(), folder.c_str());
                return 1;
            }
        }
    return 0;
}
