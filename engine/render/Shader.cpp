/*
 * Compiles a vertex and a fragment shader and links them into one program. A step that fails
 * writes its log to the caller's string, when there is one, deletes the objects made so far and
 * returns 0, so the caller has a program to delete only when the result is not 0.
 */
#include "engine/render/Shader.h"

#include <vector>

#include "engine/render/GlPlatform.h"

namespace Engine::Render {
namespace {

GLuint Compile(GLenum kind, const char* source, const char* name, std::string* error) {
    const GLuint shader = gl.CreateShader(kind);
    // The sources start without a #version line: the platform's own comes first.
    const char* parts[] = {ShaderPreamble(), source};
    // With null lengths, both strings are read up to their terminating zero.
    gl.ShaderSource(shader, 2, parts, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // Holds at least one zero character, so the message still ends properly when the driver
    // reports an empty log.
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error)
        *error = std::string("Shader \"") + name + "\" (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                 ") does not compile: " + log.data();
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (!fs) {
        gl.DeleteShader(vs);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Deleting an attached shader only marks it: it goes when the program does, so from here only
    // the program needs deleting.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = std::string("Shader \"") + name + "\" does not link: " + log.data();
    gl.DeleteProgram(program);
    return 0;
}

}  // namespace Engine::Render
