/*
 * Fills the table `gl` with function pointers that SDL looks up by name, working on a local copy
 * so that a failed load leaves `gl` as it was.
 */
#include "engine/render/GlApi.h"

#include <SDL.h>

namespace Engine::Render {

GlFunctions gl;

bool LoadGlFunctions(std::string* error) {
    GlFunctions loaded;
#define PARRY_GL_LOAD(type, name, symbol)                                                           \
    loaded.name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol));                           \
    if (!loaded.name) {                                                                             \
        if (error) *error = "OpenGL function " #symbol " is missing: the driver lacks OpenGL 3.3."; \
        return false;                                                                               \
    }
    PARRY_GL_FUNCTIONS(PARRY_GL_LOAD)
#undef PARRY_GL_LOAD
    loaded.DepthRangef = reinterpret_cast<PFNGLDEPTHRANGEFPROC>(SDL_GL_GetProcAddress("glDepthRangef"));
    // Reached only with each listed pointer non-null; DepthRangef may still be null, so callers
    // test it before use.
    gl = loaded;
    return true;
}

}  // namespace Engine::Render
