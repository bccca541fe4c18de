/*
 * Settles the desktop build on OpenGL 3.3 core, with matching shader version.
 */
#include <SDL.h>

#include "engine/render/GlPlatform.h"

namespace Engine::Render {

// Must run before SDL_CreateWindow, which reads these attributes.
void RequestGlContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
}

const char* GlContextName() { return "OpenGL 3.3 core"; }

// GLSL wants #version ahead of all other code.
const char* ShaderPreamble() { return "#version 330 core\n"; }

}  // namespace Engine::Render
