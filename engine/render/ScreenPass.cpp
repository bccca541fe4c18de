/*
 * Sets up and feeds draws made in screen pixels: a pass owns a shader program, a vertex array and
 * a vertex buffer it refills. After Initialize has succeeded, a draw goes Bind, the caller's
 * texture, Stream, then the caller's draw call. Stream writes to whichever buffer is bound to
 * GL_ARRAY_BUFFER, so binding another pass in between would send the vertices to the wrong one.
 */
#include "engine/render/ScreenPass.h"

#include "engine/render/Shader.h"

namespace Engine::Render {

// Maps 0..uScreen to clip space -1..1: on a screen 800 wide, x = 200 gives 200 / 800 * 2 - 1 =
// -0.5.
const char* const ScreenVertexShader = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

ScreenPass::~ScreenPass() {
    if (_vbo) gl.DeleteBuffers(1, &_vbo);
    if (_vao) gl.DeleteVertexArrays(1, &_vao);
    if (_program) gl.DeleteProgram(_program);
}

bool ScreenPass::Initialize(const char* name, const char* fragmentSource, const char* samplerName,
                            ScreenVertexLayout layout, std::string* error, const char* vertexSource) {
    _program = BuildProgram(name, vertexSource, fragmentSource, error);
    if (!_program) return false;
    _screenLocation = gl.GetUniformLocation(_program, "uScreen");
    _samplerLocation = gl.GetUniformLocation(_program, samplerName);
    gl.GenVertexArrays(1, &_vao);
    gl.GenBuffers(1, &_vbo);
    gl.BindVertexArray(_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
    const auto stride = static_cast<GLsizei>(layout.Stride);
    gl.EnableVertexAttribArray(0);
    // An attribute pointer records the buffer bound now, so Stream can later resize that same
    // buffer without setting the attributes again.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(layout.Position));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(layout.Uv));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(layout.Color));
    if (layout.Extra4 != ScreenVertexLayout::None) {
        gl.EnableVertexAttribArray(3);
        gl.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(layout.Extra4));
    }
    if (layout.Extra2 != ScreenVertexLayout::None) {
        gl.EnableVertexAttribArray(4);
        gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(layout.Extra2));
    }
    gl.BindVertexArray(0);
    return true;
}

void ScreenPass::Bind(Vector2Int screenSize) const {
    gl.UseProgram(_program);
    gl.Uniform2f(_screenLocation, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
    gl.Uniform1i(_samplerLocation, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindVertexArray(_vao);
    // The vertex array does not remember this binding, and Stream needs it.
    gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
}

void ScreenPass::Stream(const void* data, size_t bytes) {
    if (bytes > _bufferBytes) {
        // With room for 1000 bytes, a request for 1200 makes room for 2000, and one for 5000
        // exactly 5000. The old contents are dropped; the copy below starts again at 0.
        _bufferBytes = std::max(bytes, _bufferBytes * 2);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_bufferBytes), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void BeginScreenOverlay() {
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

GLuint UploadTexture(int width, int height, GLint internalFormat, GLenum format, const uint8_t* pixels) {
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    // Rows come without padding: under the default alignment of 4, a one-byte-per-pixel image 5
    // wide would be read 8 bytes a row.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // No mipmaps are made, and the default minifying filter needs them.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

}  // namespace Engine::Render
