#pragma once
// GLSL program building for the renderer (internal to engine/render).

#include <string>

#include "engine/render/GlApi.h"

namespace Engine::Render {

// Put in front of every shader source, which therefore starts without a #version line. The
// sources keep to what GLSL 3.30 core and GLSL ES 3.00 share, so a GLES 3.0 / WebGL 2 build
// only swaps this line for "#version 300 es" (the precision lines are no-ops in GLSL 3.30).
inline constexpr const char* ShaderPrefix =
    "#version 330 core\n"
    "precision highp float;\n"
    "precision highp int;\n";

// A linked program from vertex and fragment sources, or 0 with the compiler's log in `error`.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace Engine::Render
