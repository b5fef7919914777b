#pragma once
// The graphics device's copies of meshes and textures, uploaded at first use and again after a
// change, and the pose buffers of instanced meshes. Entries whose mesh or texture no longer
// exists, and pose buffers not drawn since the last sweep, are freed by collect().

#include <memory>
#include <unordered_map>

#include "engine/render/matrix.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instances.hpp"
#include "engine/render/texture.hpp"
#include "gl.hpp"

namespace engine::platform {

class GpuCache {
public:
    // A run of a mesh's triangles in index order and its box in the mesh's own space.
    struct Stretch {
        Bounds bounds{};
        GLsizei first = 0, count = 0;  // indices
    };

    struct MeshBuffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
        // One stretch for a mesh of modest size; several for a long one (a road, a wall, the
        // hills), so that only the stretches in view are drawn.
        std::vector<Stretch> stretches;
    };

    // A mesh wider than kStretchSize metres is cut every kStretchTriangles triangles.
    static constexpr float kStretchSize = 30;
    static constexpr int kStretchTriangles = 32;
    static std::vector<Stretch> stretchesOf(const Mesh& mesh);

    // A MeshInstances' copies ready for one instanced draw: a vertex array reading the mesh and,
    // from a stream buffer, one pose (4 columns, attributes 3 to 6) per copy drawn.
    struct InstanceBuffers {
        GLuint vao = 0, poses = 0;
        GLsizei indexCount = 0;
        // Around every copy of the mesh, in the object's own space.
        Bounds localBounds{};
        // Each copy's bounding sphere in the object's own space: centre and radius.
        struct Sphere {
            Vector3 centre;
            float radius;
        };
        std::vector<Sphere> spheres;
        // The stream buffer holds every pose in order (so drawing them all needs no upload).
        bool holdsAll = false;
        // The far stand-in's vertex array, reading its mesh and poses from a stream buffer of its
        // own; no indices without a far mesh. `farCount`: the poses put there for the next draw.
        GLuint farVao = 0, farPoses = 0;
        GLsizei farIndexCount = 0, farCount = 0;
    };

    GpuCache() = default;
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;
    ~GpuCache();

    // nullptr for a mesh without triangles.
    const MeshBuffers* mesh(const std::shared_ptr<Mesh>& mesh);
    GLuint texture(const std::shared_ptr<Texture>& texture);
    // nullptr without a mesh with triangles or without poses. The copies' spheres are worked out
    // again when the poses change (compared copy by copy, no allocation while they stay the same).
    // The far stand-in is set up when the copies have one (with triangles) and a far distance.
    InstanceBuffers* instances(const MeshInstances& instances);
    // Puts the poses of the copies to draw into the stream buffer: all of them, or those listed
    // by index (in order). Returns how many.
    GLsizei showAll(InstanceBuffers& buffers, const std::vector<Matrix4x4>& poses);
    GLsizei showSome(InstanceBuffers& buffers, const std::vector<Matrix4x4>& poses, const std::vector<int>& shown);
    // The same for the far stand-in's stream buffer (only those listed); sets `farCount`.
    void showFar(InstanceBuffers& buffers, const std::vector<Matrix4x4>& poses, const std::vector<int>& shown);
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
    // Which mesh (and which upload of it) a copies' vertex array reads its vertices from.
    struct MeshRead {
        std::weak_ptr<Mesh> mesh;
        std::uint64_t revision = 0;
        GLuint vbo = 0;
        bool reads(const std::shared_ptr<Mesh>& m, const MeshBuffers& b) const {
            return mesh.lock() == m && revision == m->revision() && vbo == b.vbo;
        }
        // Points `vao` at the mesh's vertices and indices, and remembers them.
        void point(GLuint vao, const std::shared_ptr<Mesh>& m, const MeshBuffers& b);
    };
    struct InstanceEntry {
        InstanceBuffers buffers;
        MeshRead mesh, farMesh;
        std::vector<Matrix4x4> poses;
        bool used = true;
    };
    static void pointFar(InstanceEntry& entry, const std::shared_ptr<Mesh>& farMesh, const MeshBuffers& buffers);
    // Fills `buffer` with the listed poses, in a fresh store; how many.
    GLsizei stream(GLuint buffer, const std::vector<Matrix4x4>& poses, const std::vector<int>& shown);
    void upload(const Mesh& mesh, MeshBuffers& buffers);
    static void upload(const Texture& texture, GLuint id);
    static void release(MeshBuffers& buffers);
    static void release(InstanceBuffers& buffers);

    std::unordered_map<const Mesh*, MeshEntry> meshes_;
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::unordered_map<const MeshInstances*, InstanceEntry> instances_;
    std::vector<Matrix4x4> shownPoses_;
    std::vector<float> staging_;
};

}  // namespace engine::platform
