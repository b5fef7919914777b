/*
 * Turns a ShaderSource into a linked GL program: each stage is compiled from the dialect's version
 * line followed by its non-null pieces, then both are attached and linked. Building, looking up
 * uniforms and destroying a built program all call OpenGL, so its context must be current. A
 * failed link deletes the program and resets its name to 0.
 */
#include "shader.hpp"

#include <vector>

namespace engine::platform {

namespace {

using Pieces = std::array<const char*, ShaderSource::kMaxPieces>;

GLuint compile(GLenum stage, const Pieces& pieces, GlslDialect dialect, const char* name, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    std::array<const char*, ShaderSource::kMaxPieces + 1> sources{glslVersionLine(dialect)};
    // The version line takes slot 0 because GLSL wants it ahead of all other code. Two pieces give
    // a count of 3; null ones are skipped, as glShaderSource reads every counted pointer as a
    // string.
    GLsizei count = 1;
    for (const char* piece : pieces)
        if (piece) sources[static_cast<size_t>(count++)] = piece;
    glShaderSource(shader, count, sources.data(), nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed char, so an absent log still reads as an empty terminated string.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex shader: " : " fragment shader: ") + log.data();
    glDeleteShader(shader);
    return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const ShaderSource& source, GlslDialect dialect, std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, source.vertex, dialect, source.name, error);
    if (!vs) return false;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, source.fragment, dialect, source.name, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Attached shaders are only flagged for deletion here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok) return true;
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    error = std::string(source.name) + " link: " + log;
    glDeleteProgram(program_);
    program_ = 0;
    return false;
}

}  // namespace engine::platform
