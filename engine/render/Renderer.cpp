#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/debugdraw/DebugDraw.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/render/GlApi.h"
#include "engine/render/Png.h"
#include "engine/render/Shader.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/Window.h"

namespace Engine {

using namespace Render;

namespace {

// Skinned meshes arrive posed (see PoseSkinned), in world space with an identity model.
constexpr const char* MeshVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform int uLit;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec2 uFog;  // start, 1 / (end - start); 0, 0 without fog
uniform vec4 uColor;
uniform vec3 uEmission;
out vec3 vColor;  // the surface's colour lit, emission included: a pixel only blends it into the fog
// The fog's share before clamping: linear in the view depth, so blending it between the
// vertices gives every pixel its exact value (a reciprocal per pixel cost the rasteriser more).
out float vFog;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = uNormalMatrix * aNormal;
    // Lit per vertex: the software rasteriser then shades a pixel with one blend, and the
    // meshes are fine enough that the light varies smoothly between their vertices.
    vec3 light = vec3(1.0);
    if (uLit != 0) {
        vec3 n = normalize(normal);
        float direct = max(dot(n, -uLightDirection), 0.0);
        // Surfaces facing up catch more of the sky than those facing the ground.
        float sky = 0.8 + 0.2 * n.y;
        light = uAmbient * sky + uLightColor * direct;
    }
    vColor = uColor.rgb * light + uEmission;
    gl_Position = uViewProj * world;
    vFog = (gl_Position.w - uFog.x) * uFog.y;  // w is the view depth under a perspective projection
}
)";

constexpr const char* MeshFragment = R"(in vec3 vColor;
in float vFog;
uniform vec4 uColor;  // its alpha
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(mix(vColor, uFogColor, clamp(vFog, 0.0, 1.0)), uColor.a);
}
)";

// Drawn after the opaque scene, on the far plane: the depth test leaves it only the pixels that
// nothing covers. The gradient is worked out at the corners of a grid over the screen
// (SkyRows x SkyColumns cells, no vertex buffer) and blended between them, so a pixel costs
// the software rasteriser no more than a plain colour. The gradient bends sharply at the
// horizon, so the rows crowd towards the horizon's line on screen (uHorizonY), their heights
// growing with the square of the distance from it; the blend then stays within a level or two
// of the exact gradient.
constexpr int SkyRows = 48, SkyColumns = 3;
constexpr const char* SkyVertex = R"(uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
uniform vec3 uFogColor;
uniform vec2 uHaze;  // 1 with fog, 0 without; 1 / the band's height
uniform ivec2 uGrid;  // columns, rows
uniform float uHorizonY;  // the horizon's height on screen, -1 to 1
out vec3 vColor;
void main() {
    // Six vertices a cell, two triangles; the cells run along the rows.
    const int corner[6] = int[6](0, 1, 2, 2, 1, 3);
    int cell = gl_VertexID / 6, k = corner[gl_VertexID % 6];
    vec2 at = vec2(float(cell % uGrid.x + (k & 1)), float(cell / uGrid.x + (k >> 1))) / vec2(uGrid);
    // Rows below the horizon for the share of the screen below it, the rest above.
    float below = max((uHorizonY + 1.0) * 0.5, 1e-4), above = max(1.0 - below, 1e-4);
    float r = at.y < below ? (below - at.y) / below : (at.y - below) / above;
    float y = at.y < below ? uHorizonY - (uHorizonY + 1.0) * r * r : uHorizonY + (1.0 - uHorizonY) * r * r;
    vec2 p = vec2(at.x * 2.0 - 1.0, at.y <= 0.0 ? -1.0 : (at.y >= 1.0 ? 1.0 : y));
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    // Same gradient as SkyMaterial::Sample. With fog, the fog colour covers the sky below the
    // horizon and fades out over a narrow band above it (SkyHazeBand), where the fogged ground ends.
    vec3 direction = normalize(far.xyz / far.w - uCameraPosition);
    float t = sqrt(abs(direction.y));
    vec3 sky = mix(uHorizon, direction.y >= 0.0 ? uTop : uBottom, t).rgb;
    float haze = uHaze.x * (1.0 - clamp(direction.y * uHaze.y, 0.0, 1.0));
    vColor = mix(sky, uFogColor, haze);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* SkyFragment = R"(in vec3 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0);
}
)";

// Height of the sky's haze band above the horizon, as the sine of the elevation (about 6 degrees).
constexpr float SkyHazeBand = 0.1f;

// Lines and particles. aShape.z: 0 solid, 1 soft round dot, 2 hard square.
constexpr const char* ColorVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aShape;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vShape;
void main() {
    vColor = aColor;
    vShape = aShape;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

constexpr const char* ColorFragment = R"(in vec4 vColor;
in vec3 vShape;
out vec4 fragColor;
void main() {
    float alpha = vColor.a;
    if (vShape.z > 0.5 && vShape.z < 1.5) {
        float d = length(vShape.xy * 2.0 - 1.0);
        alpha *= 1.0 - smoothstep(0.35, 1.0, d);
    }
    if (alpha <= 0.004) discard;
    fragColor = vec4(vColor.rgb, alpha);
}
)";

// A mesh vertex as the GPU reads it: a rigid mesh's as stored, a skinned one's as posed this frame.
struct MeshVertexData {
    float Position[3];
    float Normal[3];
};

// A rigid renderer waiting for its turn, nearest first.
struct RigidDraw {
    float Depth;  // of its origin along the view
    Matrix4x4 Model;  // its placement, worked out once a frame
    const RendererComponent* Renderer;
    const Material* Surface;
};

// A skinned renderer's share of this frame's posed vertices.
struct SkinnedDraw {
    uint64_t MeshId;
    const Material* Surface;
    size_t FirstVertex;
};

// Ten floats, 40 bytes. Shape holds the quad coordinates u and v, then the shape kind that
// ColorFragment tests.
struct ColorVertexData {
    float Position[3];
    float Color[4];
    float Shape[3];
};

struct GpuMesh {
    std::weak_ptr<const Mesh> Source;
    uint64_t Version = 0;
    GLuint Vao = 0, Vbo = 0, Ibo = 0;
    GLsizei IndexCount = 0;
    Bounds LocalBounds;  // around the vertices as uploaded, for the view test
    // False with a non-zero Vao means this version was checked and rejected, so Prepare need not
    // validate it again.
    bool Valid = false;
};

struct MeshProgram {
    GLuint Program = 0;
    GLint ViewProj = -1, Model = -1, NormalMatrix = -1, Color = -1, Emission = -1, Lit = -1, LightDirection = -1,
          LightColor = -1, Ambient = -1, FogColor = -1, Fog = -1;
};

// The mesh program's per-draw values last uploaded this frame: a draw sends only what differs.
struct MeshUniformCache {
    Color BaseColor{-1.0f};
    Color Emission{-1.0f};
    int Lit = -1;
    bool Mirrored = false;  // front faces wind clockwise on screen
};

struct SkyProgram {
    GLuint Program = 0;
    GLint InverseViewProj = -1, CameraPosition = -1, Top = -1, Horizon = -1, Bottom = -1, FogColor = -1, Haze = -1,
          Grid = -1, HorizonY = -1;
};

// An alpha-blended particle quad and its distance along the view, for the back-to-front order.
struct QuadDepth {
    float Depth;
    uint32_t First;  // its first vertex
};

struct ColorProgram {
    GLuint Program = 0;
    GLint ViewProj = -1;
};

void SetColor(GLint location, const Color& c) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    gl.Uniform4fv(location, 1, v);
}

void PushVertex(std::vector<ColorVertexData>& out, Vector3 p, const Color& c, float u, float v, float shape) {
    out.push_back({{p.x, p.y, p.z}, {c.r, c.g, c.b, c.a}, {u, v, shape}});
}

}  // namespace

struct Renderer::State {
    // Not owned. The window must outlive the renderer, because ~Renderer still calls it.
    Window* Target = nullptr;
    MeshProgram MeshShader;
    SkyProgram SkyShader;
    ColorProgram ColorShader;
    TextRenderer TextPass;
    UiRenderer UiPass;
    GLuint EmptyVao = 0;
    GLuint DynamicVao = 0, DynamicVbo = 0;
    // Capacity of DynamicVbo in bytes, not the amount in use.
    size_t DynamicBytes = 0;

    // Scene picture: drawn multisampled, resolved into a plain colour buffer that is shown and read.
    // Without multisampling the scene is drawn straight into that buffer (ResolveFbo == SceneFbo).
    GLuint SceneFbo = 0, SceneColor = 0, SceneDepth = 0;
    GLuint ResolveFbo = 0, ResolveColor = 0;
    int Width = 0, Height = 0, Samples = 0, MaxSamples = 0, MaxSize = 0;
    int RequestedSamples = -1;  // RenderSettings' antialiasing the targets were made for
    bool HasFrame = false;
    bool IntoWindow = false;  // this frame is drawn straight into the window's back buffer
    // A software rasteriser clears a depth buffer by writing every value, a large share of its
    // frame. Where the sky covers what the scene leaves, the frames take turns with the two
    // halves of the depth range instead: one frame draws into [0, 0.5] nearest-smallest, the
    // next into [0.5, 1] nearest-largest, so every value the last frame left reads as farther
    // than anything new, and the sky writes the far value where nothing was drawn. GPUs clear
    // for free (and keep their own bookkeeping only after a clear), so they always clear.
    bool AlternateDepthHalves = false;
    GLuint DepthHalvesTarget = NoTarget;  // the framebuffer whose depth holds last frame's half
    int DepthHalf = 0;
    static constexpr GLuint NoTarget = ~0u;
    bool WindowHasDepth = false;

    std::unordered_map<uint64_t, GpuMesh> Meshes;
    std::unordered_set<uint64_t> ReportedMeshes;  // invalid mesh versions already logged
    std::shared_ptr<Mesh> UnitSphere, UnitBox;
    std::shared_ptr<Material> DefaultMaterial = Material::Create("Default", Color::White());
    Matrix4x4 SkinMatrices[SkinnedMeshRenderer::MaxBones];
    std::vector<ColorVertexData> Lines, AlphaQuads, AdditiveQuads, SortedQuads, Shadows;  // reused every frame
    std::vector<QuadDepth> AlphaOrder;
    MeshUniformCache Uploaded;
    std::vector<MeshVertexData> Upload;
    std::vector<MeshVertexData> SkinnedVertices;  // this pass's posed vertices, reused every frame
    std::vector<SkinnedDraw> SkinnedDraws;
    std::vector<RigidDraw> RigidDraws;  // reused every frame
    GLuint SkinnedVao = 0, SkinnedVbo = 0;
    std::vector<uint8_t> Pixels;
    RenderStats Stats;
    uint64_t Frames = 0;
    GLenum ReportedError = GL_NO_ERROR;

    Matrix4x4 View{1.0f}, Projection{1.0f}, ViewProj{1.0f};
    bool ViewMirrored = false;  // the view turns the world's handedness round
    Vector3 CameraPosition{0.0f}, CameraRight{1, 0, 0}, CameraUp{0, 1, 0}, CameraForward{0, 0, 1};

    ~State() {
        for (auto& [id, mesh] : Meshes) Release(mesh);
        ReleaseTargets();
        if (DynamicVbo) gl.DeleteBuffers(1, &DynamicVbo);
        if (DynamicVao) gl.DeleteVertexArrays(1, &DynamicVao);
        if (EmptyVao) gl.DeleteVertexArrays(1, &EmptyVao);
        if (SkinnedVbo) gl.DeleteBuffers(1, &SkinnedVbo);
        if (SkinnedVao) gl.DeleteVertexArrays(1, &SkinnedVao);
        for (GLuint p : {MeshShader.Program, SkyShader.Program, ColorShader.Program})
            if (p) gl.DeleteProgram(p);
    }

    // GpuMesh has no destructor of its own, so this must run before an entry leaves the map or its
    // GL objects leak.
    static void Release(GpuMesh& m) {
        if (m.Vbo) gl.DeleteBuffers(1, &m.Vbo);
        if (m.Ibo) gl.DeleteBuffers(1, &m.Ibo);
        if (m.Vao) gl.DeleteVertexArrays(1, &m.Vao);
        m.Vao = m.Vbo = m.Ibo = 0;
    }

    void ReleaseTargets() {
        if (ResolveFbo == SceneFbo) ResolveFbo = 0;
        if (ResolveColor == SceneColor) ResolveColor = 0;
        if (SceneFbo) gl.DeleteFramebuffers(1, &SceneFbo);
        if (ResolveFbo) gl.DeleteFramebuffers(1, &ResolveFbo);
        if (SceneColor) gl.DeleteRenderbuffers(1, &SceneColor);
        if (SceneDepth) gl.DeleteRenderbuffers(1, &SceneDepth);
        if (ResolveColor) gl.DeleteRenderbuffers(1, &ResolveColor);
        SceneFbo = ResolveFbo = SceneColor = SceneDepth = ResolveColor = 0;
        Width = Height = 0;
    }

    bool MakeTargets(int width, int height, int requestedSamples, std::string* error) {
        DepthHalvesTarget = NoTarget;  // new buffers hold no earlier frame's depth
        ReleaseTargets();
        width = std::clamp(width, 1, MaxSize);
        height = std::clamp(height, 1, MaxSize);
        RequestedSamples = requestedSamples;
        // The count asked for, else the GPU's most below it, else none.
        const int wanted = std::min(requestedSamples, MaxSamples);
        for (int samples : {wanted, std::min(wanted, 2), 0}) {
            gl.GenRenderbuffers(1, &SceneColor);
            gl.BindRenderbuffer(GL_RENDERBUFFER, SceneColor);
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
            gl.GenRenderbuffers(1, &SceneDepth);
            gl.BindRenderbuffer(GL_RENDERBUFFER, SceneDepth);
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
            gl.GenFramebuffers(1, &SceneFbo);
            gl.BindFramebuffer(GL_FRAMEBUFFER, SceneFbo);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, SceneColor);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, SceneDepth);
            const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (complete) {
                // The driver may give more samples than asked (a software one offers 4 only).
                GLint given = samples;
                gl.BindRenderbuffer(GL_RENDERBUFFER, SceneColor);
                gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &given);
                Samples = samples == 0 ? 0 : std::max(static_cast<int>(given), samples);
                break;
            }
            ReleaseTargets();
            if (samples == 0) {
                if (error)
                    *error = "The renderer's frame buffers cannot be created at " + std::to_string(width) + "x" +
                             std::to_string(height) + ".";
                return false;
            }
        }
        if (Samples == 0) {
            ResolveFbo = SceneFbo;
            ResolveColor = SceneColor;
        } else {
            gl.GenRenderbuffers(1, &ResolveColor);
            gl.BindRenderbuffer(GL_RENDERBUFFER, ResolveColor);
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, width, height);
            gl.GenFramebuffers(1, &ResolveFbo);
            gl.BindFramebuffer(GL_FRAMEBUFFER, ResolveFbo);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ResolveColor);
            if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                ReleaseTargets();
                if (error) *error = "The renderer's resolve buffer cannot be created.";
                return false;
            }
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        Width = width;
        Height = height;
        HasFrame = false;
        return true;
    }

    // The GPU copy of `mesh`, uploaded when new or changed; null when it cannot be drawn.
    GpuMesh* Prepare(const std::shared_ptr<Mesh>& mesh) {
        GpuMesh& gpu = Meshes[mesh->Id()];
        if (gpu.Version == mesh->Version() && gpu.Vao) return gpu.Valid ? &gpu : nullptr;
        gpu.Source = mesh;
        gpu.Version = mesh->Version();
        if (auto problem = mesh->Validate()) {
            gpu.Valid = false;
            if (!gpu.Vao) {
                gl.GenVertexArrays(1, &gpu.Vao);  // marks the version as seen
            }
            if (ReportedMeshes.insert(mesh->Id() * 1000003u + mesh->Version()).second)
                Log::Error("Renderer: mesh not drawn: " + *problem + ". Fix the mesh arrays.");
            return nullptr;
        }
        const auto& vertices = mesh->Vertices();
        const auto& normals = mesh->Normals();
        Upload.clear();
        Upload.reserve(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            Upload.push_back(Vertex(vertices[i], normals.empty() ? Axis::Up : normals[i]));
        if (!gpu.Vao) gl.GenVertexArrays(1, &gpu.Vao);
        if (!gpu.Vbo) gl.GenBuffers(1, &gpu.Vbo);
        if (!gpu.Ibo) gl.GenBuffers(1, &gpu.Ibo);
        gl.BindVertexArray(gpu.Vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, gpu.Vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Upload.size() * sizeof(MeshVertexData)), Upload.data(),
                      GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Ibo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Triangles().size() * sizeof(uint32_t)),
                      mesh->Triangles().data(), GL_STATIC_DRAW);
        PointMeshAttributes(0);
        gl.BindVertexArray(0);
        gpu.IndexCount = static_cast<GLsizei>(mesh->Triangles().size());
        gpu.LocalBounds = mesh->GetBounds();
        gpu.Valid = true;
        return &gpu;
    }

    // Drops GPU copies of meshes nobody holds any more.
    void CollectMeshes() {
        for (auto it = Meshes.begin(); it != Meshes.end();) {
            if (it->second.Source.expired()) {
                Release(it->second);
                // erase returns the next entry, so the iterator advances only in the other branch.
                it = Meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    static MeshVertexData Vertex(Vector3 position, Vector3 normal) {
        return {{position.x, position.y, position.z}, {normal.x, normal.y, normal.z}};
    }

    // Points the bound vertex array's position and normal at MeshVertexData from `firstVertex`
    // of the bound array buffer.
    static void PointMeshAttributes(size_t firstVertex) {
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertexData));
        const size_t base = firstVertex * sizeof(MeshVertexData);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<void*>(base + offsetof(MeshVertexData, Position)));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<void*>(base + offsetof(MeshVertexData, Normal)));
    }

    // Draws `gpu`'s triangles from the bound vertex array with `model` and `material`.
    void DrawMesh(const GpuMesh& gpu, const Matrix4x4& model, const Material& material) {
        const MeshProgram& p = MeshShader;
        // Back faces are culled. Meshes wind their outsides anticlockwise in a right-handed frame;
        // the camera's view mirrors the world (it looks along +z), and so may a placement of
        // negative scale, and each mirror turns the winding seen on screen round.
        const bool mirrored = ViewMirrored != (glm::determinant(glm::mat3(model)) < 0.0f);
        if (mirrored != Uploaded.Mirrored) gl.FrontFace((Uploaded.Mirrored = mirrored) ? GL_CW : GL_CCW);
        gl.UniformMatrix4fv(p.Model, 1, GL_FALSE, glm::value_ptr(model));
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        gl.UniformMatrix3fv(p.NormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        if (material.BaseColor != Uploaded.BaseColor) SetColor(p.Color, Uploaded.BaseColor = material.BaseColor);
        const Color emission = material.Emission.value_or(Color::Black());
        if (emission != Uploaded.Emission) {
            Uploaded.Emission = emission;
            const float e[3] = {emission.r, emission.g, emission.b};
            gl.Uniform3fv(p.Emission, 1, e);
        }
        const int lit = material.Shading == ShadingKind::Lit ? 1 : 0;
        if (lit != Uploaded.Lit) gl.Uniform1i(p.Lit, Uploaded.Lit = lit);
        gl.DrawElements(GL_TRIANGLES, gpu.IndexCount, GL_UNSIGNED_INT, nullptr);
        ++Stats.DrawCalls;
        Stats.Triangles += gpu.IndexCount / 3;
    }

    void DrawRigid(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& model, const Material& material) {
        const GpuMesh* gpu = Prepare(mesh);
        if (!gpu || gpu->IndexCount == 0 || OutsideView(gpu->LocalBounds, model)) return;
        gl.BindVertexArray(gpu->Vao);
        DrawMesh(*gpu, model, material);
    }

    // Appends `mesh`'s vertices posed by the skin matrices `skin` (one per bind pose) to this
    // frame's skinned vertices. Posed on the CPU: a software rasteriser's vertex stage reads the
    // bone matrices lane by lane, which costs it several times what this loop does, and most
    // vertices here follow one or two bones.
    void PoseSkinned(const Mesh& mesh, std::span<const Matrix4x4> skin) {
        const auto& vertices = mesh.Vertices();
        const auto& normals = mesh.Normals();
        const auto& weights = mesh.BoneWeights();
        const int last = static_cast<int>(skin.size()) - 1;
        for (size_t i = 0; i < vertices.size(); ++i) {
            Matrix4x4 m(0.0f);
            for (size_t k = 0; k < 4; ++k)
                if (const float w = weights[i].Weights[k]; w != 0.0f)
                    m += w * skin[static_cast<size_t>(std::clamp(weights[i].Indices[k], 0, last))];
            const Vector3 normal = normals.empty() ? Axis::Up : normals[i];
            SkinnedVertices.push_back(Vertex(Vector3(m * Vector4(vertices[i], 1.0f)), glm::mat3(m) * normal));
        }
    }

    // Whether the box `local`, placed by `model`, lies wholly outside one plane of the view's
    // frustum. The software rasteriser transforms and clips every vertex it is given, so meshes
    // behind the camera or off to the side are better left out before they reach it.
    bool OutsideView(const Bounds& local, const Matrix4x4& model) const {
        const Matrix4x4 clip = ViewProj * model;
        Vector4 corners[8];
        for (int i = 0; i < 8; ++i) {
            const Vector3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
            corners[i] = clip * Vector4(local.Center + local.Extents * sign, 1.0f);
        }
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f}) {
                bool allOutside = true;
                for (const Vector4& c : corners) allOutside = allOutside && side * c[axis] > c.w;
                if (allOutside) return true;
            }
        return false;
    }

    // Binds the mesh program with this frame's camera, light and fog.
    void UseMeshProgram() {
        const MeshProgram& p = MeshShader;
        gl.UseProgram(p.Program);
        gl.UniformMatrix4fv(p.ViewProj, 1, GL_FALSE, glm::value_ptr(ViewProj));
        Vector3 light = RenderSettings::LightDirection();
        light = glm::length(light) > 1e-6f ? glm::normalize(light) : Vector3(0.0f, -1.0f, 0.0f);
        gl.Uniform3fv(p.LightDirection, 1, glm::value_ptr(light));
        const Color lc = RenderSettings::LightColor(), ac = RenderSettings::AmbientColor();
        const float lv[3] = {lc.r, lc.g, lc.b}, av[3] = {ac.r, ac.g, ac.b};
        gl.Uniform3fv(p.LightColor, 1, lv);
        gl.Uniform3fv(p.Ambient, 1, av);
        SetFog(p.FogColor, p.Fog);
        Uploaded = {};
        gl.FrontFace(GL_CCW);
    }

    // The fog's colour and its (start, 1 / length) pair, (0, 0) when it is off.
    static void SetFog(GLint colorLocation, GLint rangeLocation) {
        const Color fc = RenderSettings::FogColor();
        const float fv[3] = {fc.r, fc.g, fc.b};
        gl.Uniform3fv(colorLocation, 1, fv);
        if (RenderSettings::FogEnabled())
            gl.Uniform2f(rangeLocation, RenderSettings::FogStart(),
                         1.0f / (RenderSettings::FogEnd() - RenderSettings::FogStart()));
        else
            gl.Uniform2f(rangeLocation, 0.0f, 0.0f);
    }

    // Renderers in two passes: opaque first (depth written), then see-through ones over them.
    // Skinned meshes (the fighters, near the camera) are posed into one buffer, sent to the GPU
    // at once and drawn first; then the rigid ones nearest first, so that what they hide of the
    // ground and of each other fails the depth test before it is shaded.
    void DrawRenderers(bool transparent) {
        SkinnedVertices.clear();
        SkinnedDraws.clear();
        RigidDraws.clear();
        for (RendererComponent* r : RendererComponent::ActiveRenderers()) {
            if (!r->Visible() || !r->SharedMesh() || !r->IsActiveAndEnabled()) continue;
            const auto& material =
                r->Materials().empty() || !r->Materials().front() ? DefaultMaterial : r->Materials().front();
            if ((material->BaseColor.a < 0.999f) != transparent) continue;
            const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(r);
            if (!skinned || !skinned->ComputeSkinMatrices(SkinMatrices)) {
                const Matrix4x4 model = r->WorldMatrix();
                const float depth = glm::dot(Vector3(model[3]) - CameraPosition, CameraForward);
                RigidDraws.push_back({depth, model, r, material.get()});
                continue;
            }
            const GpuMesh* gpu = Prepare(r->SharedMesh());  // validates the arrays the pose reads
            if (!gpu || gpu->IndexCount == 0) continue;
            SkinnedDraws.push_back({r->SharedMesh()->Id(), material.get(), SkinnedVertices.size()});
            PoseSkinned(*r->SharedMesh(), std::span(SkinMatrices, r->SharedMesh()->BindPoses().size()));
        }
        if (!SkinnedDraws.empty()) {
            gl.BindVertexArray(SkinnedVao);
            gl.BindBuffer(GL_ARRAY_BUFFER, SkinnedVbo);
            // Fresh storage every time: the rasteriser may still be reading the last frame's.
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(SkinnedVertices.size() * sizeof(MeshVertexData)),
                          SkinnedVertices.data(), GL_STREAM_DRAW);
            for (const SkinnedDraw& draw : SkinnedDraws) {
                const GpuMesh& gpu = Meshes[draw.MeshId];
                PointMeshAttributes(draw.FirstVertex);
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Ibo);
                DrawMesh(gpu, Matrix4x4(1.0f), *draw.Surface);
            }
        }
        // See-through meshes keep the order they come in.
        if (!transparent)
            std::sort(RigidDraws.begin(), RigidDraws.end(),
                      [](const RigidDraw& a, const RigidDraw& b) { return a.Depth < b.Depth; });
        for (const RigidDraw& draw : RigidDraws) DrawRigid(draw.Renderer->SharedMesh(), draw.Model, *draw.Surface);
    }

    void DrawDebugShapes() {
        Lines.clear();
        Material solid("Debug", Color::White(), ShadingKind::Unlit);
        for (const DebugDraw::Shape& s : DebugDraw::Shapes()) {
            switch (s.Kind) {
                case DebugDraw::ShapeKind::Line:
                    PushVertex(Lines, s.From, s.Tint, 0, 0, 0);
                    PushVertex(Lines, s.To, s.Tint, 0, 0, 0);
                    break;
                case DebugDraw::ShapeKind::WireSphere: {
                    constexpr int Segments = 32;
                    const Vector3 axes[3][2] = {
                        {Axis::Right, Axis::Up}, {Axis::Up, Axis::Forward}, {Axis::Forward, Axis::Right}};
                    for (const auto& axis : axes)
                        for (int i = 0; i < Segments; ++i) {
                            const float a0 = static_cast<float>(i) / Segments * 6.2831853f;
                            const float a1 = static_cast<float>(i + 1) / Segments * 6.2831853f;
                            PushVertex(Lines, s.Center + (axis[0] * std::cos(a0) + axis[1] * std::sin(a0)) * s.Radius,
                                       s.Tint, 0, 0, 0);
                            PushVertex(Lines, s.Center + (axis[0] * std::cos(a1) + axis[1] * std::sin(a1)) * s.Radius,
                                       s.Tint, 0, 0, 0);
                        }
                    break;
                }
                case DebugDraw::ShapeKind::SolidSphere:
                    solid.BaseColor = s.Tint;
                    DrawRigid(UnitSphere,
                              glm::scale(glm::translate(Matrix4x4(1.0f), s.Center), Vector3(s.Radius * 2.0f)), solid);
                    break;
                case DebugDraw::ShapeKind::SolidCube:
                    solid.BaseColor = s.Tint;
                    DrawRigid(UnitBox,
                              glm::translate(Matrix4x4(1.0f), s.Center) * glm::mat4_cast(s.Rotation) *
                                  glm::scale(Matrix4x4(1.0f), s.Size),
                              solid);
                    break;
            }
        }
    }

    void BuildParticleQuads() {
        AlphaQuads.clear();
        AdditiveQuads.clear();
        AlphaOrder.clear();
        for (ParticleEffect* effect : ParticleEffect::ActiveEffects(Runtime::Current())) {
            const ParticleSettings& settings = effect->Settings();
            auto& out = settings.Blend == ParticleBlend::Additive ? AdditiveQuads : AlphaQuads;
            const float shape = settings.Shape == ParticleShape::Round ? 1.0f : 2.0f;
            for (const Particle& p : effect->Particles()) {
                const Color c = effect->ColorOf(p);
                if (c.a <= 0.004f) continue;
                const float half = effect->SizeOf(p) * 0.5f;
                Vector3 ax = CameraRight * half, ay = CameraUp * half;
                const Vector3 across = p.Velocity - CameraForward * glm::dot(p.Velocity, CameraForward);
                const float speed = glm::length(across);
                if (settings.Stretch > 0.0f && speed > 1e-4f) {
                    // Long along the motion on screen, as a streak of light would be.
                    const Vector3 along = across / speed;
                    ax = along * (half + speed * settings.Stretch * 0.5f);
                    ay = glm::normalize(glm::cross(CameraForward, along)) * half;
                } else if (p.Angle != 0.0f) {
                    const float a = glm::radians(p.Angle);
                    const float cs = std::cos(a), sn = std::sin(a);
                    ax = (CameraRight * cs + CameraUp * sn) * half;
                    ay = (CameraUp * cs - CameraRight * sn) * half;
                }
                const Vector3 c0 = p.Position - ax - ay, c1 = p.Position + ax - ay, c2 = p.Position + ax + ay,
                              c3 = p.Position - ax + ay;
                if (&out == &AlphaQuads)
                    AlphaOrder.push_back({glm::dot(p.Position - CameraPosition, CameraForward),
                                          static_cast<uint32_t>(AlphaQuads.size())});
                PushVertex(out, c0, c, 0, 0, shape);
                PushVertex(out, c1, c, 1, 0, shape);
                PushVertex(out, c2, c, 1, 1, shape);
                PushVertex(out, c0, c, 0, 0, shape);
                PushVertex(out, c2, c, 1, 1, shape);
                PushVertex(out, c3, c, 0, 1, shape);
                ++Stats.Particles;
            }
        }
    }

    // Blended particles of every effect, farthest first, so that nearer ones cover farther ones
    // whatever effect or order they came from. (Additive ones add up the same in any order.)
    void SortAlphaQuads() {
        std::sort(AlphaOrder.begin(), AlphaOrder.end(),
                  [](const QuadDepth& a, const QuadDepth& b) { return a.Depth > b.Depth; });
        SortedQuads.clear();
        for (const QuadDepth& q : AlphaOrder)
            SortedQuads.insert(SortedQuads.end(), AlphaQuads.begin() + q.First, AlphaQuads.begin() + q.First + 6);
    }

    // A soft disc on the ground under each visible skinned renderer (the fighters), below its
    // first bone. Drawn with the particles' program as round dots lying flat.
    void BuildShadows() {
        Shadows.clear();
        const float opacity = RenderSettings::Current().BlobShadowOpacity;
        if (opacity <= 0.0f) return;
        const float radius = RenderSettings::Current().BlobShadowRadius;
        // Slightly above the ground so that the depth test keeps it on top.
        const float y = RenderSettings::Current().ShadowGroundHeight + 0.02f;
        const Color shade{0.0f, 0.0f, 0.0f, opacity};
        for (RendererComponent* r : RendererComponent::ActiveRenderers()) {
            auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(r);
            if (!skinned || !r->Visible() || !r->SharedMesh() || !r->IsActiveAndEnabled()) continue;
            const auto& bones = skinned->Bones();
            const GameObject* root = bones.empty() ? nullptr : bones.front().Get();
            const Vector3 at = (root ? root->GetTransform() : r->GetTransform()).Position();
            // The disc's dot covers its quad's inscribed circle, fading out from 0.35 of it.
            const float half = radius / 0.675f;
            const Vector3 c0{at.x - half, y, at.z - half}, c1{at.x + half, y, at.z - half},
                c2{at.x + half, y, at.z + half}, c3{at.x - half, y, at.z + half};
            PushVertex(Shadows, c0, shade, 0, 0, 1.0f);
            PushVertex(Shadows, c1, shade, 1, 0, 1.0f);
            PushVertex(Shadows, c2, shade, 1, 1, 1.0f);
            PushVertex(Shadows, c0, shade, 0, 0, 1.0f);
            PushVertex(Shadows, c2, shade, 1, 1, 1.0f);
            PushVertex(Shadows, c3, shade, 0, 1, 1.0f);
        }
    }

    // Needs the colour program in use. The one buffer is refilled for lines, alpha quads and
    // additive quads in turn; GL runs commands in order, so an earlier draw still sees its own
    // vertices.
    void DrawDynamic(const std::vector<ColorVertexData>& vertices, GLenum mode) {
        if (vertices.empty()) return;
        gl.BindVertexArray(DynamicVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, DynamicVbo);
        const size_t bytes = vertices.size() * sizeof(ColorVertexData);
        if (bytes > DynamicBytes) {
            // At least doubles the capacity, so slow growth does not reallocate every frame: from
            // 4000 bytes, a need for 4400 allocates 8000. The vertex array refers to the buffer by
            // name and stays valid.
            DynamicBytes = std::max(bytes, DynamicBytes * 2);
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(DynamicBytes), nullptr, GL_STREAM_DRAW);
        }
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
        gl.DrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
        ++Stats.DrawCalls;
    }

    // The sky this frame's camera shows; none when it clears to a colour.
    static const SkyMaterial* SkyOf(const Camera* camera) {
        const auto& skybox = RenderSettings::Skybox();
        if (!camera || camera->ClearFlags != CameraClear::Skybox || !skybox) return nullptr;
        return dynamic_cast<const SkyMaterial*>(skybox.get());
    }

    // Clears depth, and colour unless the sky will cover every pixel the scene leaves.
    void Clear(const Camera* camera) {
        Color clear = camera ? camera->ClearColor : Color::Black();
        const auto& skybox = RenderSettings::Skybox();
        if (camera && camera->ClearFlags == CameraClear::Skybox && skybox && !SkyOf(camera)) clear = skybox->BaseColor;
        gl.DepthMask(GL_TRUE);  // a clear only reaches the depth buffer while it is writable
        const GLuint target = IntoWindow ? 0 : SceneFbo;
        if (SkyOf(camera) && AlternateDepthHalves && target == DepthHalvesTarget) {
            DepthHalf ^= 1;
        } else {
            DepthHalf = 0;
            DepthHalvesTarget = SkyOf(camera) && AlternateDepthHalves ? target : NoTarget;
            if (SkyOf(camera)) {
                gl.Clear(GL_DEPTH_BUFFER_BIT);
            } else {
                gl.ClearColor(clear.r, clear.g, clear.b, 1.0f);
                gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
        }
        if (AlternateDepthHalves) {
            if (DepthHalvesTarget == NoTarget)
                gl.DepthRangef(0.0f, 1.0f);
            else if (DepthHalf == 0)
                gl.DepthRangef(0.0f, 0.5f);
            else
                gl.DepthRangef(1.0f, 0.5f);
        }
    }

    // The depth test of this frame's half: nearer is smaller, or larger in the second half.
    GLenum NearerDepth(bool orEqual) const {
        if (DepthHalf == 0) return orEqual ? GL_LEQUAL : GL_LESS;
        return orEqual ? GL_GEQUAL : GL_GREATER;
    }

    // After the opaque scene, on the far plane: only the pixels nothing covers run the sky's shader.
    void DrawSky(const SkyMaterial& sky) {
        gl.DepthFunc(NearerDepth(true));
        // With alternating halves the sky's pixels must hold this half's far value next frame.
        gl.DepthMask(DepthHalvesTarget != NoTarget ? GL_TRUE : GL_FALSE);
        gl.UseProgram(SkyShader.Program);
        const Matrix4x4 inverse = glm::inverse(ViewProj);
        gl.UniformMatrix4fv(SkyShader.InverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
        gl.Uniform3fv(SkyShader.CameraPosition, 1, glm::value_ptr(CameraPosition));
        SetColor(SkyShader.Top, sky.Top);
        SetColor(SkyShader.Horizon, sky.Horizon);
        SetColor(SkyShader.Bottom, sky.Bottom);
        const Color fc = RenderSettings::FogColor();
        const float fv[3] = {fc.r, fc.g, fc.b};
        gl.Uniform3fv(SkyShader.FogColor, 1, fv);
        gl.Uniform2f(SkyShader.Haze, RenderSettings::FogEnabled() ? 1.0f : 0.0f, 1.0f / SkyHazeBand);
        gl.Uniform2i(SkyShader.Grid, SkyColumns, SkyRows);
        // Where a level direction straight ahead lands on screen (the middle when looking
        // straight up or down).
        float horizonY = 0.0f;
        const Vector3 ahead(CameraForward.x, 0.0f, CameraForward.z);
        if (glm::length(ahead) > 1e-3f) {
            const Vector4 clip = ViewProj * Vector4(CameraPosition + glm::normalize(ahead) * 1000.0f, 1.0f);
            if (clip.w > 1e-6f) horizonY = std::clamp(clip.y / clip.w, -1.0f, 1.0f);
        }
        gl.Uniform1f(SkyShader.HorizonY, horizonY);
        gl.BindVertexArray(EmptyVao);
        gl.DrawArrays(GL_TRIANGLES, 0, SkyRows * SkyColumns * 6);
        gl.DepthFunc(NearerDepth(false));
        ++Stats.DrawCalls;
    }
};

Renderer::Renderer() : _state(std::make_unique<State>()) {}
Renderer::~Renderer() {
    // State's destructor runs after this body and deletes GL objects, so the context has to be
    // current by now.
    if (_state && _state->Target) _state->Target->MakeCurrent();
}

std::unique_ptr<Renderer> Renderer::Create(Window& window, std::string* error) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    State& s = *renderer->_state;
    s.Target = &window;
    window.MakeCurrent();
    std::string problem;
    auto fail = [&]() -> std::unique_ptr<Renderer> {
        Log::Error("Renderer: " + problem);
        if (error) *error = problem;
        return nullptr;
    };

    s.MeshShader.Program = BuildProgram("mesh", MeshVertex, MeshFragment, &problem);
    if (!s.MeshShader.Program) return fail();
    {
        MeshProgram& p = s.MeshShader;
        auto at = [&](const char* name) { return gl.GetUniformLocation(p.Program, name); };
        p.ViewProj = at("uViewProj");
        p.Model = at("uModel");
        p.NormalMatrix = at("uNormalMatrix");
        p.Color = at("uColor");
        p.Emission = at("uEmission");
        p.Lit = at("uLit");
        p.LightDirection = at("uLightDirection");
        p.LightColor = at("uLightColor");
        p.Ambient = at("uAmbient");
        p.FogColor = at("uFogColor");
        p.Fog = at("uFog");
    }
    s.SkyShader.Program = BuildProgram("sky", SkyVertex, SkyFragment, &problem);
    if (!s.SkyShader.Program) return fail();
    {
        SkyProgram& p = s.SkyShader;
        auto at = [&](const char* name) { return gl.GetUniformLocation(p.Program, name); };
        p.InverseViewProj = at("uInverseViewProj");
        p.CameraPosition = at("uCameraPosition");
        p.Top = at("uTop");
        p.Horizon = at("uHorizon");
        p.Bottom = at("uBottom");
        p.FogColor = at("uFogColor");
        p.Haze = at("uHaze");
        p.Grid = at("uGrid");
        p.HorizonY = at("uHorizonY");
    }
    s.ColorShader.Program = BuildProgram("color", ColorVertex, ColorFragment, &problem);
    if (!s.ColorShader.Program) return fail();
    s.ColorShader.ViewProj = gl.GetUniformLocation(s.ColorShader.Program, "uViewProj");
    if (!s.TextPass.Initialize(&problem)) return fail();
    if (!s.UiPass.Initialize(&problem)) return fail();

    gl.GenVertexArrays(1, &s.EmptyVao);
    gl.GenVertexArrays(1, &s.SkinnedVao);
    gl.GenBuffers(1, &s.SkinnedVbo);
    gl.GenVertexArrays(1, &s.DynamicVao);
    gl.GenBuffers(1, &s.DynamicVbo);
    gl.BindVertexArray(s.DynamicVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.DynamicVbo);
    const auto stride = static_cast<GLsizei>(sizeof(ColorVertexData));
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<void*>(offsetof(ColorVertexData, Position)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ColorVertexData, Color)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ColorVertexData, Shape)));
    gl.BindVertexArray(0);

    gl.GetIntegerv(GL_MAX_SAMPLES, &s.MaxSamples);
    // A frame can go straight into the window only when the window has a depth buffer.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depthKind = GL_NONE, depthBits = 0;
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthKind);
    if (depthKind != GL_NONE)
        gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                               &depthBits);
    s.WindowHasDepth = depthBits >= 16;
#if !defined(__EMSCRIPTEN__)  // a browser hands out a fresh depth buffer every frame
    const std::string& rendererName = window.GlRenderer();
    s.AlternateDepthHalves = gl.DepthRangef && (rendererName.find("llvmpipe") != std::string::npos ||
                                                rendererName.find("softpipe") != std::string::npos);
#endif
    for (int i = 0; i < 8 && gl.GetError() != GL_NO_ERROR; ++i) {
    }  // a driver that refuses the queries leaves errors that are not the frame's
    GLint maxRenderbuffer = 0;
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    s.MaxSize = std::max(1, static_cast<int>(maxRenderbuffer));
    if (!s.MakeTargets(ScreenInfo::Width(), ScreenInfo::Height(), RenderSettings::AntialiasingSamples(), &problem))
        return fail();

    s.UnitSphere = Mesh::CreateSphere(0.5f, 16, 12);
    s.UnitBox = Mesh::CreateBox(Vector3(1.0f));
    if (gl.GetError() != GL_NO_ERROR) {
        problem = "OpenGL reported an error while the renderer was set up.";
        return fail();
    }
    return renderer;
}

void Renderer::DrawFrame() {
    State& s = *_state;
    s.Target->MakeCurrent();
    s.Stats = {};
    const int samples = RenderSettings::AntialiasingSamples();
    if (ScreenInfo::Width() != s.Width || ScreenInfo::Height() != s.Height || samples != s.RequestedSamples) {
        // Sizes above the GPU's limit are clamped, so compare against what was asked for once.
        const int wantW = std::clamp(ScreenInfo::Width(), 1, s.MaxSize),
                  wantH = std::clamp(ScreenInfo::Height(), 1, s.MaxSize);
        if (wantW != s.Width || wantH != s.Height || samples != s.RequestedSamples) {
            std::string problem;
            if (!s.MakeTargets(wantW, wantH, samples, &problem)) {
                Log::Error("Renderer: " + problem);
                return;
            }
        }
    }

    gl.BindFramebuffer(GL_FRAMEBUFFER, s.IntoWindow ? 0 : s.SceneFbo);
    gl.Viewport(0, 0, s.Width, s.Height);
    gl.Disable(GL_CULL_FACE);  // only opaque meshes cull their back faces; quads and lines face both ways
    gl.Disable(GL_BLEND);

    Camera* camera = Camera::Main();
    if (camera) {
        const float aspect = static_cast<float>(s.Width) / static_cast<float>(s.Height);
        s.View = camera->ViewMatrix();
        s.ViewMirrored = glm::determinant(glm::mat3(s.View)) < 0.0f;
        s.Projection = camera->ProjectionMatrix(aspect);
        s.ViewProj = s.Projection * s.View;
        const Transform& t = camera->GetTransform();
        s.CameraPosition = t.Position();
        s.CameraRight = t.Right();
        s.CameraUp = t.Up();
        s.CameraForward = t.Forward();
    }
    s.Clear(camera);

    if (camera) {
        // Opaque surfaces first, front to back as they come, then the sky in what they left, then
        // everything blended over both.
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(s.NearerDepth(false));
        gl.DepthMask(GL_TRUE);
        s.UseMeshProgram();
        // Opaque meshes are closed and wound outwards, so their back faces are hidden anyway.
        gl.Enable(GL_CULL_FACE);
        s.DrawRenderers(false);
        s.DrawDebugShapes();
        gl.Disable(GL_CULL_FACE);
        if (const SkyMaterial* sky = State::SkyOf(camera)) s.DrawSky(*sky);

        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.DepthMask(GL_FALSE);
        gl.UseProgram(s.ColorShader.Program);
        gl.UniformMatrix4fv(s.ColorShader.ViewProj, 1, GL_FALSE, glm::value_ptr(s.ViewProj));
        s.BuildShadows();
        s.DrawDynamic(s.Shadows, GL_TRIANGLES);
        s.UseMeshProgram();
        s.DrawRenderers(true);  // both faces: a see-through mesh shows its far side through its near one

        gl.UseProgram(s.ColorShader.Program);
        gl.UniformMatrix4fv(s.ColorShader.ViewProj, 1, GL_FALSE, glm::value_ptr(s.ViewProj));
        s.Stats.Lines = static_cast<int>(s.Lines.size() / 2);
        s.DrawDynamic(s.Lines, GL_LINES);
        s.BuildParticleQuads();
        s.SortAlphaQuads();
        s.DrawDynamic(s.SortedQuads, GL_TRIANGLES);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
        s.DrawDynamic(s.AdditiveQuads, GL_TRIANGLES);
        gl.DepthMask(GL_TRUE);
    }

    // The interface's canvases over the scene, then the screen text over everything.
    s.Stats.UiDrawCalls = s.UiPass.Draw(Runtime::Current(), {s.Width, s.Height}, s.TextPass);
    s.Stats.DrawCalls += s.Stats.UiDrawCalls;
    s.Stats.Glyphs = s.TextPass.Draw({s.Width, s.Height});
    s.Stats.DrawCalls += s.Stats.Glyphs > 0 ? 1 : 0;

    if (s.ResolveFbo != s.SceneFbo) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.SceneFbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.ResolveFbo);
        gl.BlitFramebuffer(0, 0, s.Width, s.Height, 0, 0, s.Width, s.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindVertexArray(0);
    s.HasFrame = true;

    if (++s.Frames % 120 == 0) s.CollectMeshes();
    const GLenum glError = gl.GetError();
    if (glError != GL_NO_ERROR && glError != s.ReportedError) {
        s.ReportedError = glError;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", glError);
        Log::Error(std::string("Renderer: OpenGL error ") + code + " while drawing a frame.");
    }
}

void Renderer::Render() {
    State& s = *_state;
    const Vector2Int drawable = s.Target->DrawableSize();
    // Without samples to resolve or a size to scale, the frame goes straight into the window:
    // no copy. A later readback draws it again into the renderer's own buffer.
    s.IntoWindow = s.WindowHasDepth && s.Samples == 0 && s.RequestedSamples == s.Samples && drawable.x == s.Width &&
                   drawable.y == s.Height && ScreenInfo::Width() == s.Width && ScreenInfo::Height() == s.Height;
    DrawFrame();
    const bool intoWindow = s.IntoWindow;
    s.IntoWindow = false;
    if (!s.HasFrame) return;
    if (intoWindow) {
        s.HasFrame = false;
        s.Target->Present();
        return;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.ResolveFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, drawable.x, drawable.y);
    // Filtering only matters when the picture is scaled to the window.
    const bool sameSize = drawable.x == s.Width && drawable.y == s.Height;
    gl.BlitFramebuffer(0, 0, s.Width, s.Height, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT,
                       sameSize ? GL_NEAREST : GL_LINEAR);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    s.Target->Present();
}

// Returns the last finished picture as tightly packed RGBA, top row first, and draws a frame only
// when there is none. False means no frame could be drawn, and the outputs are then left
// untouched.
bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    State& s = *_state;
    if (!s.HasFrame) DrawFrame();
    if (!s.HasFrame) return false;
    s.Target->MakeCurrent();
    width = s.Width;
    height = s.Height;
    // Widened to size_t before multiplying, so a large picture does not overflow int.
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.ResolveFbo);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The rows arrive bottom first and are swapped in pairs below: with height 5, rows 0 and 4 and
    // rows 1 and 3 trade places while row 2 stays.
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's first row is the bottom one; images start at the top.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)),
                         rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y + 1)),
                         rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
    // The picture is opaque; blending may have left partial alpha behind.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

// Saves the picture ReadPixels returns, through a pixel buffer kept in State for reuse. Either
// step can fail; the reason is collected in `problem`, then logged and handed to the caller.
bool Renderer::Screenshot(const std::filesystem::path& path, std::string* error) {
    State& s = *_state;
    int width = 0, height = 0;
    std::string problem;
    if (!ReadPixels(s.Pixels, width, height))
        problem = "Screenshot \"" + path.string() + "\": no frame could be drawn.";
    else if (WritePng(path, width, height, s.Pixels.data(), &problem))
        return true;
    Log::Error(problem);
    if (error) *error = problem;
    return false;
}

// The reference points into State, so it lasts as long as the renderer, and the next DrawFrame
// resets its values.
const RenderStats& Renderer::LastFrameStats() const { return _state->Stats; }

// The count that MakeTargets settled on, 0 when it fell back to plain buffers.
int Renderer::MsaaSamples() const { return _state->Samples; }

void Renderer::SetLabelCaching(bool on) { _state->TextPass.SetLabelCaching(on); }

}  // namespace Engine
