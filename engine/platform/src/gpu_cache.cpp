#include "gpu_cache.hpp"

namespace engine::platform {

GpuCache::~GpuCache() {
    for (auto& [key, entry] : meshes_) release(entry.buffers);
    for (auto& [key, entry] : textures_) glDeleteTextures(1, &entry.id);
}

void GpuCache::release(MeshBuffers& b) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ebo);
    b = {};
}

const GpuCache::MeshBuffers* GpuCache::mesh(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->triangles().empty()) return nullptr;
    MeshEntry& entry = meshes_[mesh.get()];
    // A different mesh at the address of one that is gone starts afresh.
    if (entry.source.lock() != mesh) {
        entry.source = mesh;
        entry.revision = 0;
    }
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

void GpuCache::upload(const Mesh& mesh, MeshBuffers& b) {
    // Interleaved position, normal, texture coordinate; missing attributes are zero.
    const auto& v = mesh.vertices();
    const bool normals = mesh.normals().size() == v.size();
    const bool uv = mesh.uv().size() == v.size();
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles().size() * sizeof(int)),
                 mesh.triangles().data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    b.indexCount = static_cast<GLsizei>(mesh.triangles().size());
}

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

void GpuCache::upload(const Texture& t, GLuint id) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba().data());
    const bool smooth = t.filterMode == FilterMode::Bilinear;
    if (smooth) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GpuCache::collect() {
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
