/*
 * Uploads meshes and textures to OpenGL on demand and keeps vertex arrays and pose buffers for
 * instanced copies, so a context must be current, also at destruction. Lookups compare what they
 * stored last time with the object's present state and redo the work only on a difference. Copies
 * go through instances() first, which finds their mesh and prepares the buffers; showAll(),
 * showSome() and showFar() then put in the poses to draw. collect() sweeps the maps, and pointers
 * handed out for the entries it erases end there.
 */
#include "gpu_cache.hpp"

#include <algorithm>

namespace engine::platform {

GpuCache::~GpuCache() {
    for (auto& [key, entry] : meshes_) release(entry.buffers);
    for (auto& [key, entry] : textures_) glDeleteTextures(1, &entry.id);
    for (auto& [key, entry] : instances_) release(entry.buffers);
}

void GpuCache::release(InstanceBuffers& b) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.poses);
    glDeleteVertexArrays(1, &b.farVao);
    glDeleteBuffers(1, &b.farPoses);
    b = {};
}

void GpuCache::release(MeshBuffers& b) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ebo);
    b = {};
}

// The returned pointer stays good while the map grows, but not past the collect() that erases the
// entry.
const GpuCache::MeshBuffers* GpuCache::mesh(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->triangles().empty()) return nullptr;
    MeshEntry& entry = meshes_[mesh.get()];
    // A different mesh at the address of one that is gone starts afresh.
    if (entry.source.lock() != mesh) {
        // The entry keeps its buffer names and only forgets the revision, so the new mesh is
        // uploaded into the same buffers.
        entry.source = mesh;
        entry.revision = 0;
    }
    // The names are generated once. Later revisions refill the same buffers, so vertex arrays that
    // already refer to them stay valid.
    if (entry.revision != mesh->revision()) {
        if (!entry.buffers.vao) {
            glGenVertexArrays(1, &entry.buffers.vao);
            glGenBuffers(1, &entry.buffers.vbo);
            glGenBuffers(1, &entry.buffers.ebo);
        }
        upload(*mesh, entry.buffers);
        entry.revision = mesh->revision();
    }
    return &entry.buffers;
}

namespace {

// The vertex attributes of the array buffer bound now: the interleaved position, normal and
// texture coordinate that upload() writes.
void pointAtMeshVertices() {
    // Eight floats make 32 bytes a vertex: position at byte 0, normal at 12, texture coordinate at
    // 24. This must match the order in which upload() appends them.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
}

// Per-copy attributes 3 to 6 of the vertex array bound now: the columns of a pose, one pose a copy,
// read from `poses`.
void pointAtPoses(GLuint poses) {
    glBindBuffer(GL_ARRAY_BUFFER, poses);
    // An attribute holds at most four floats, so the 64-byte pose is split into four: column 0 is
    // attribute 3 at byte 0, column 3 is attribute 6 at byte 48.
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(3 + column);
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<const void*>(column * 4 * sizeof(float)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(3 + column, 1);
    }
}

// A vertex array for copies of a mesh, with a stream buffer of their poses it reads per copy.
void makeCopiesArray(GLuint& vao, GLuint& poses) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &poses);
    glBindVertexArray(vao);
    // The attributes refer to the buffer by name, so this is needed only once: stream() and
    // showAll() can replace the buffer's contents later without touching the vertex array.
    pointAtPoses(poses);
    glBindVertexArray(0);
}

}  // namespace

void GpuCache::upload(const Mesh& mesh, MeshBuffers& b) {
    // Interleaved position, normal, texture coordinate; missing attributes are zero.
    const auto& v = mesh.vertices();
    // An attribute list whose length differs from the vertex count is treated as missing as a
    // whole, so the loop below can't read past its end.
    const bool normals = mesh.normals().size() == v.size();
    const bool uv = mesh.uv().size() == v.size();
    // The staging vector is a member so that its capacity is reused from one upload to the next.
    std::vector<float>& data = staging_;
    data.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        const Vector3 n = normals ? mesh.normals()[i] : Vector3{};
        const Vector2 t = uv ? mesh.uv()[i] : Vector2{};
        data.insert(data.end(), {v[i].x, v[i].y, v[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // The element buffer binding is part of the vertex array's state, so it has to be made while
    // b.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles().size() * sizeof(int)),
                 mesh.triangles().data(), GL_STATIC_DRAW);
    pointAtMeshVertices();
    glBindVertexArray(0);
    b.indexCount = static_cast<GLsizei>(mesh.triangles().size());
    // The stretches hold index ranges and boxes of this very upload, so they are worked out again
    // with it.
    b.stretches = stretchesOf(mesh);
}

// Cuts the index list into runs of 96 indices (32 triangles), each with its own box. A mesh 40
// wide with 252 indices gives runs starting at 0, 96 and 192 with 96, 96 and 60 indices. A mesh
// whose largest side is at most kStretchSize stays in one piece.
std::vector<GpuCache::Stretch> GpuCache::stretchesOf(const Mesh& mesh) {
    const auto& t = mesh.triangles();
    const auto& v = mesh.vertices();
    const Vector3 size = mesh.bounds().size();
    if (std::max({size.x, size.y, size.z}) <= kStretchSize) return {{mesh.bounds(), 0, static_cast<GLsizei>(t.size())}};
    // Builders lay long meshes out along their length, so a run of triangles in index order
    // covers a short piece of it.
    std::vector<Stretch> stretches;
    // A multiple of three, so that no triangle is split between two runs.
    constexpr size_t kRun = 3 * kStretchTriangles;
    for (size_t first = 0; first < t.size(); first += kRun) {
        const size_t end = std::min(t.size(), first + kRun);
        // The whole mesh's box is the starting value and remains if no index of the run is valid.
        Stretch s{mesh.bounds(), static_cast<GLsizei>(first), static_cast<GLsizei>(end - first)};
        bool any = false;
        for (size_t i = first; i < end; ++i) {
            const auto index = static_cast<size_t>(t[i]);
            // A negative index turns into a huge one in the cast, so this one test skips both
            // kinds of out-of-range index.
            if (index >= v.size()) continue;
            // The first valid vertex replaces the starting box with a single point, which the
            // later ones widen.
            if (!any) s.bounds = {v[index], v[index]};
            s.bounds.encapsulate(v[index]);
            any = true;
        }
        stretches.push_back(s);
    }
    return stretches;
}

// Works as mesh() does, with 0 standing for no texture.
GLuint GpuCache::texture(const std::shared_ptr<Texture>& texture) {
    if (!texture) return 0;
    TextureEntry& entry = textures_[texture.get()];
    if (entry.source.lock() != texture) {
        entry.source = texture;
        entry.revision = 0;
    }
    if (entry.revision != texture->revision()) {
        if (!entry.id) glGenTextures(1, &entry.id);
        upload(*texture, entry.id);
        entry.revision = texture->revision();
    }
    return entry.id;
}

// Filter and wrap modes are read here, so they reach the device together with the pixels.
void GpuCache::upload(const Texture& t, GLuint id) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba().data());
    const bool smooth = t.filterMode == FilterMode::Bilinear;
    // The smaller levels are made from the level just uploaded, so this must follow glTexImage2D.
    // The minifying filter chosen below for smooth textures reads them.
    if (smooth) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Entries are keyed by the address of the copies, but the mesh and the poses are compared by
// content, so a changed or different object at the same address is noticed.
GpuCache::InstanceBuffers* GpuCache::instances(const MeshInstances& copies) {
    const MeshBuffers* mesh = this->mesh(copies.mesh);
    if (!mesh || copies.poses.empty()) return nullptr;
    InstanceEntry& entry = instances_[&copies];
    // Marks the entry as wanted, which carries it through the next collect().
    entry.used = true;
    // Looked up after the mesh: the map's entries stay where they are as it grows.
    const MeshBuffers* far = copies.farDistance > 0 ? this->mesh(copies.farMesh) : nullptr;
    if (far) pointFar(entry, copies.farMesh, *far);
    else entry.buffers.farIndexCount = 0;
    const bool sameMesh = entry.mesh.reads(copies.mesh, *mesh);
    const bool samePoses = entry.poses.size() == copies.poses.size() &&
                           std::equal(entry.poses.begin(), entry.poses.end(), copies.poses.begin(),
                                      [](const Matrix4x4& a, const Matrix4x4& b) { return a.m == b.m; });
    if (sameMesh && samePoses) return &entry.buffers;

    InstanceBuffers& b = entry.buffers;
    if (!b.vao) makeCopiesArray(b.vao, b.poses);
    if (!sameMesh) entry.mesh.point(b.vao, copies.mesh, *mesh);
    entry.poses.assign(copies.poses.begin(), copies.poses.end());
    b.indexCount = mesh->indexCount;
    // The stream buffer still has the old poses, so the next showAll() must upload.
    b.holdsAll = false;
    const Bounds local = copies.mesh->bounds();
    const float meshRadius = local.extents().magnitude();
    b.localBounds = transformBounds(local, copies.poses.front());
    b.spheres.clear();
    for (const Matrix4x4& pose : copies.poses) {
        const Bounds moved = transformBounds(local, pose);
        b.localBounds.encapsulate(moved.min);
        b.localBounds.encapsulate(moved.max);
        // The longest of the three axis columns gives the copy's largest scale. With column
        // lengths 1, 2 and 3, a mesh radius of 0.5 becomes 1.5.
        const float scale = std::max({Vector3{pose(0, 0), pose(1, 0), pose(2, 0)}.magnitude(),
                                      Vector3{pose(0, 1), pose(1, 1), pose(2, 1)}.magnitude(),
                                      Vector3{pose(0, 2), pose(1, 2), pose(2, 2)}.magnitude()});
        b.spheres.push_back({pose.multiplyPoint3x4(local.center()), meshRadius * scale});
    }
    return &b;
}

void GpuCache::pointFar(InstanceEntry& entry, const std::shared_ptr<Mesh>& farMesh, const MeshBuffers& far) {
    InstanceBuffers& b = entry.buffers;
    b.farIndexCount = far.indexCount;
    // The far vertex array is set up again only when the mesh, its revision or its vertex buffer
    // has changed; its poses come separately through showFar().
    if (entry.farMesh.reads(farMesh, far)) return;
    if (!b.farVao) makeCopiesArray(b.farVao, b.farPoses);
    entry.farMesh.point(b.farVao, farMesh, far);
}

// Sets attributes 0 to 2 and the element buffer only, so the pose attributes made by
// makeCopiesArray() stay in place.
void GpuCache::MeshRead::point(GLuint vao, const std::shared_ptr<Mesh>& m, const MeshBuffers& b) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    pointAtMeshVertices();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    glBindVertexArray(0);
    mesh = m;
    revision = m->revision();
    vbo = b.vbo;
}

// Expects the poses last given to instances(). They are uploaded once and then reused until
// instances() finds a change or showSome() overwrites the buffer.
GLsizei GpuCache::showAll(InstanceBuffers& b, const std::vector<Matrix4x4>& poses) {
    if (!b.holdsAll) {
        glBindBuffer(GL_ARRAY_BUFFER, b.poses);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(poses.size() * sizeof(Matrix4x4)), poses.data(),
                     GL_DYNAMIC_DRAW);
        b.holdsAll = true;
    }
    return static_cast<GLsizei>(poses.size());
}

GLsizei GpuCache::showSome(InstanceBuffers& b, const std::vector<Matrix4x4>& poses, const std::vector<int>& shown) {
    b.holdsAll = false;
    return stream(b.poses, poses, shown);
}

void GpuCache::showFar(InstanceBuffers& b, const std::vector<Matrix4x4>& poses, const std::vector<int>& shown) {
    b.farCount = stream(b.farPoses, poses, shown);
}

// The indices must be valid for `poses`, as they aren't checked. An empty list leaves an empty
// store and returns 0.
GLsizei GpuCache::stream(GLuint buffer, const std::vector<Matrix4x4>& poses, const std::vector<int>& shown) {
    shownPoses_.clear();
    for (int i : shown) shownPoses_.push_back(poses[static_cast<size_t>(i)]);
    // A fresh store each time (the driver may still be reading the last one), no waiting.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shownPoses_.size() * sizeof(Matrix4x4)), shownPoses_.data(),
                 GL_STREAM_DRAW);
    return static_cast<GLsizei>(shownPoses_.size());
}

// An instance entry goes when no instances() call has asked for it since the previous sweep: one
// sweep clears the mark, the next erases the entry if it is still clear. Meshes and textures go
// once their last owner has let go of them.
void GpuCache::collect() {
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (!it->second.used) {
            release(it->second.buffers);
            // erase() returns the next entry, so the loop advances by itself only when it keeps
            // one.
            it = instances_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            release(it->second.buffers);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::platform
