#include <SDL.h>

#include "engine/render/GlPlatform.h"

namespace Engine::Render {

void RequestGlContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);  // WebGL 2
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

const char* GlContextName() { return "WebGL 2"; }

// ES has no default float precision in fragment shaders; high precision matches the desktop's.
const char* ShaderPreamble() { return "#version 300 es\nprecision highp float;\nprecision highp int;\n"; }

}  // namespace Engine::Render
