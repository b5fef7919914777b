#pragma once
// A linked GLSL program, built from a ShaderSource for the context's dialect.

#include <string>

#include "gl.hpp"
#include "shaders.hpp"

namespace engine::platform {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    // False with `error` set (naming the program and stage) when a stage does not compile or the
    // program does not link.
    [[nodiscard]] bool build(const ShaderSource& source, GlslDialect dialect, std::string& error);
    GLuint id() const { return program_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

private:
    GLuint program_ = 0;
};

}  // namespace engine::platform
