#pragma once
// A linked GLSL program. Sources are written once for both GLSL 3.30 core and GLSL ES 3.00;
// the version line is put in front here.

#include <string>

#include "gl.hpp"

namespace engine::platform {

// "#version 330 core" on desktop, "#version 300 es" with default precision on mobile.
const char* glslVersionLine();

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    // False with `error` set when a stage does not compile or the program does not link.
    [[nodiscard]] bool build(const char* vertexBody, const char* fragmentBody, std::string& error);
    GLuint id() const { return program_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

private:
    GLuint program_ = 0;
};

}  // namespace engine::platform
