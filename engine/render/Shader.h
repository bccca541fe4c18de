#pragma once
// GLSL program building for the renderer (internal to engine/render).

#include <string>

#include "engine/render/GlApi.h"

namespace Engine::Render {

// Every shader source starts without a #version line and keeps to what GLSL 3.30 core and GLSL
// ES 3.00 share; BuildProgram puts the platform's ShaderPreamble() (GlPlatform.h) in front of it.

// A linked program from vertex and fragment sources, or 0 with the compiler's log in `error`.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace Engine::Render
