/*
 * Builds a table of OpenGL function pointers from one list, PARRY_GL_FUNCTIONS, by expanding its
 * rows with different macros: into pointer types on WebGL, into the members of GlFunctions, and in
 * GlApi.cpp into the lookups that fill them. Rendering code then calls through the global `gl`, as
 * in gl.Clear(...). LoadGlFunctions must have succeeded, with a context current, before the first
 * such call, since the members start null. A function added to the list is declared, loaded and
 * required in one step; DepthRangef stands outside the list because it may be absent.
 */
#pragma once
// The OpenGL 3.3 core functions the renderer uses, loaded from the current context through
// SDL (no system GL prototypes are relied on, so the same code runs on Mesa and vendor
// drivers). Internal to engine/render.

#if defined(__EMSCRIPTEN__)
// WebGL 2: the ES 3.0 header has the same functions and constants, but no pointer types.
#include <GLES3/gl3.h>
// Tells the blocks below to derive the PFNGL names from the ES prototypes. On the desktop it stays
// undefined: glcorearb.h already has those typedefs, and it declares prototypes to derive them
// from only under GL_GLEXT_PROTOTYPES.
#define PARRY_GL_ES_POINTER_TYPES 1
#else
#include <GL/glcorearb.h>
#endif

#include <string>

namespace Engine::Render {

// A row is (pointer type, member name, GL symbol), and X is a macro supplied by whoever expands
// the list. X(PFNGLCLEARPROC, Clear, glClear) becomes a member `Clear` through PARRY_GL_MEMBER and
// a lookup of "glClear" through PARRY_GL_LOAD. The type must match the symbol's real signature,
// because the loader casts the address without a check. A row also makes its function mandatory:
// loading fails when the lookup gives null, so optional functions are kept out. On WebGL the
// symbol must be declared by gl3.h, or its decltype does not compile.
#define PARRY_GL_FUNCTIONS(X)                                                                                    \
    X(PFNGLGETSTRINGPROC, GetString, glGetString)                                                                \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                                          \
    X(PFNGLGETFLOATVPROC, GetFloatv, glGetFloatv)                                                                \
    X(PFNGLGETERRORPROC, GetError, glGetError)                                                                   \
    X(PFNGLVIEWPORTPROC, Viewport, glViewport)                                                                   \
    X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                                             \
    X(PFNGLCLEARPROC, Clear, glClear)                                                                            \
    X(PFNGLENABLEPROC, Enable, glEnable)                                                                         \
    X(PFNGLDISABLEPROC, Disable, glDisable)                                                                      \
    X(PFNGLBLENDFUNCPROC, BlendFunc, glBlendFunc)                                                                \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, glBlendFuncSeparate)                                        \
    X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                                                \
    X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                                                \
    X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                                             \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                                                    \
    X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                                             \
    X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                                             \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, glBufferSubData)                                                    \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, glGenVertexArrays)                                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, glDeleteVertexArrays)                                     \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, glBindVertexArray)                                              \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray)                      \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, glDisableVertexAttribArray)                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)                                  \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f, glVertexAttrib4f)                                                 \
    X(PFNGLVERTEXATTRIB3FPROC, VertexAttrib3f, glVertexAttrib3f)                                                 \
    X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                                       \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                                       \
    X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                                                    \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                                          \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                                       \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                                                    \
    X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, glBindAttribLocation)                                     \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                                          \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                                       \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                                        \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                                                    \
    X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                                     \
    X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                                                \
    X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                                                \
    X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                                                \
    X(PFNGLUNIFORM2IPROC, Uniform2i, glUniform2i)                                                                \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv, glUniform3fv)                                                             \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv, glUniform4fv)                                                             \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, glUniformMatrix3fv)                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                                           \
    X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                                       \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                                             \
    X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                                          \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                                                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                                          \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                                                    \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                                          \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                                                    \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                                              \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                                              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, glFramebufferTexture2D)                               \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, glFramebufferRenderbuffer)                      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)                         \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, glGenRenderbuffers)                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, glDeleteRenderbuffers)                                  \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, glBindRenderbuffer)                                           \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample, glRenderbufferStorageMultisample) \
    X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, GetRenderbufferParameteriv, glGetRenderbufferParameteriv)             \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, glBlitFramebuffer)                                              \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv,                         \
      glGetFramebufferAttachmentParameteriv)                                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                                             \
    X(PFNGLREADBUFFERPROC, ReadBuffer, glReadBuffer)

#if defined(PARRY_GL_ES_POINTER_TYPES)
// decltype(&::glClear) is the exact pointer type of the header's prototype, so the alias cannot
// differ from the declaration. The operand is not evaluated, so no address is taken at run time.
// `name` goes unused but has to be a parameter, since each row passes three arguments.
#define PARRY_GL_POINTER_TYPE(type, name, symbol) using type = decltype(&::symbol);
// Gives one alias a row, for example `using PFNGLCLEARPROC = decltype(&::glClear);`. It has to
// come before GlFunctions, whose members use these types. The aliases land in Engine::Render,
// while the desktop header's typedefs are global; code in this namespace finds either by the same
// name. The list macro stays defined afterwards because the struct below and GlApi.cpp expand it
// again.
PARRY_GL_FUNCTIONS(PARRY_GL_POINTER_TYPE)
#undef PARRY_GL_POINTER_TYPE
#endif

#if defined(PARRY_GL_ES_POINTER_TYPES)
using PFNGLDEPTHRANGEFPROC = decltype(&::glDepthRangef);
#endif

// The members are plain pointers, so a whole table is copied by assignment, which is how
// LoadGlFunctions publishes its finished local one. A default-built table holds only nulls, and
// calling through a null member is undefined behaviour. The pointers come from the context that
// was current during the load; on Windows they can be specific to it, so another context may need
// a new load.
struct GlFunctions {
// The middle field names the member, so callers write gl.BindTexture for glBindTexture; `symbol`
// is not needed here. The null initialiser gives a table made as a local variable, as in
// LoadGlFunctions, defined values from the start instead of indeterminate pointers.
#define PARRY_GL_MEMBER(type, name, symbol) type name = nullptr;
    // Declares the members in list order. The loader fills them by name, so rows may be reordered,
    // but a member name must occur once: a repeated row would declare it twice and fail to
    // compile.
    PARRY_GL_FUNCTIONS(PARRY_GL_MEMBER)
#undef PARRY_GL_MEMBER
    // Optional (OpenGL 4.1, ES 3.0): null where the driver lacks it.
    PFNGLDEPTHRANGEFPROC DepthRangef = nullptr;
};

// The loaded functions; valid while the window's context is current.
extern GlFunctions gl;

// Loads every function from the current context; false with the missing name in `error`.
bool LoadGlFunctions(std::string* error);

}  // namespace Engine::Render
