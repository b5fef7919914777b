#pragma once
// The graphics device's copies of meshes and textures, uploaded at first use and again after a
// change. Entries whose mesh or texture no longer exists are freed by collect().

#include <memory>
#include <unordered_map>

#include "engine/render/mesh.hpp"
#include "engine/render/texture.hpp"
#include "gl.hpp"

namespace engine::platform {

class GpuCache {
public:
    struct MeshBuffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
    };

    GpuCache() = default;
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;
    ~GpuCache();

    // nullptr for a mesh without triangles.
    const MeshBuffers* mesh(const std::shared_ptr<Mesh>& mesh);
    GLuint texture(const std::shared_ptr<Texture>& texture);
    // Frees what belongs to meshes and textures that are gone.
    void collect();

private:
    struct MeshEntry {
        std::weak_ptr<Mesh> source;
        std::uint64_t revision = 0;
        MeshBuffers buffers;
    };
    struct TextureEntry {
        std::weak_ptr<Texture> source;
        std::uint64_t revision = 0;
        GLuint id = 0;
    };
    void upload(const Mesh& mesh, MeshBuffers& buffers);
    static void upload(const Texture& texture, GLuint id);
    static void release(MeshBuffers& buffers);

    std::unordered_map<const Mesh*, MeshEntry> meshes_;
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::vector<float> staging_;
};

}  // namespace engine::platform
