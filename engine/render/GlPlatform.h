#pragma once
// What differs between the desktop's OpenGL 3.3 core and the browser's WebGL 2 (OpenGL ES 3.0):
// the context the window asks for and the first lines of every shader. One backend per
// platform (native/GlPlatformDesktop.cpp, web/GlPlatformWebGl.cpp). The shaders are written in
// the subset both languages share and start without a #version line; Shader.cpp puts
// ShaderPreamble() in front of each.

namespace Engine::Render {

// Sets SDL's context attributes before the window is created.
void RequestGlContext();
// "OpenGL 3.3 core" or "WebGL 2", for messages.
[[nodiscard]] const char* GlContextName();
// The #version line (and default precisions where the language needs them), ending in a newline.
[[nodiscard]] const char* ShaderPreamble();

}  // namespace Engine::Render
