#pragma once
// Triangle meshes: vertex arrays, triangles, tangents, bone weights and bind poses, and the
// primitive builders the game's fighters, swords and ground are made of.
//
// Conventions: metres, +y up, +z forward. Each triangle (a, b, c) is wound so that
// cross(b - a, c - a) points out of the surface, along its normal. A mesh is shared by
// every renderer that shows it (std::shared_ptr); copy it with CopyFrom before editing a
// shared one. No GPU state lives here: the renderer uploads a mesh when its Version changes.
//
// Skinning: vertex v with bone weights (i, w) is drawn at sum over its weights of
//   w * boneWorld[i] * BindPoses()[i] * v
// where bindPose[i] is the inverse of bone i's transform relative to the mesh's root at the
// time the mesh was bound. A mesh without bone weights is drawn rigidly at its renderer.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine {

// Up to four bones influence a vertex. Unused slots have index 0 and weight 0; weights of a
// skinned vertex add up to 1.
struct BoneWeight {
    std::array<int, 4> Indices{0, 0, 0, 0};
    std::array<float, 4> Weights{0.0f, 0.0f, 0.0f, 0.0f};
    friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
    // All weight on one bone.
    static BoneWeight Single(int bone) { return {{bone, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}}; }
};

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);
    Mesh(const Mesh&) = delete;  // meshes are shared by pointer; use CopyFrom for a copy
    Mesh& operator=(const Mesh&) = delete;

    [[nodiscard]] const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Per-vertex arrays. Normals, uv0, tangents and bone weights are either empty or as long
    // as the vertices.
    [[nodiscard]] const std::vector<Vector3>& Vertices() const { return _vertices; }
    [[nodiscard]] const std::vector<Vector3>& Normals() const { return _normals; }
    [[nodiscard]] const std::vector<Vector2>& Uv0() const { return _uv0; }
    // xyz: tangent direction; w: +1 or -1, the handedness of the bitangent (cross(n, t) * w).
    [[nodiscard]] const std::vector<Vector4>& Tangents() const { return _tangents; }
    [[nodiscard]] const std::vector<BoneWeight>& BoneWeights() const { return _boneWeights; }
    // Three indices per triangle.
    [[nodiscard]] const std::vector<uint32_t>& Triangles() const { return _triangles; }
    // One per bone of the skin.
    [[nodiscard]] const std::vector<Matrix4x4>& BindPoses() const { return _bindPoses; }

    void SetVertices(std::vector<Vector3> vertices);
    void SetNormals(std::vector<Vector3> normals);
    void SetUv0(std::vector<Vector2> uv);
    void SetTangents(std::vector<Vector4> tangents);
    void SetBoneWeights(std::vector<BoneWeight> weights);
    void SetTriangles(std::vector<uint32_t> triangles);
    void SetBindPoses(std::vector<Matrix4x4> bindPoses);

    [[nodiscard]] size_t VertexCount() const { return _vertices.size(); }
    [[nodiscard]] size_t TriangleCount() const { return _triangles.size() / 3; }
    [[nodiscard]] bool IsSkinned() const { return !_boneWeights.empty() && !_bindPoses.empty(); }

    // Replaces this mesh's vertices, normals, uv0, triangles, tangents, bone weights and bind
    // poses with copies of `source`'s; the name and identity stay this mesh's own.
    void CopyFrom(const Mesh& source);
    // Empties every array.
    void Clear();

    // Appends `part` placed by `placement` (part space to this mesh's space). With `bone` >= 0
    // every appended vertex is weighted fully to that bone; with -1 the part's own weights are
    // kept (or none). Normals and tangents are turned with the placement.
    void Append(const Mesh& part, const Matrix4x4& placement = Matrix4x4(1.0f), int bone = -1);

    // Smooth normals from the triangles (area weighted), and tangents from normals and uv0.
    void RecalculateNormals();
    void RecalculateTangents();
    // Box around the vertices (empty box at the origin for no vertices).
    [[nodiscard]] Bounds GetBounds() const;

    // A description of the first inconsistency (array lengths, indices out of range), or none.
    [[nodiscard]] std::optional<std::string> Validate() const;

    // Unique for the life of the process; never reused by another mesh.
    [[nodiscard]] uint64_t Id() const { return _id; }
    // Changes whenever an array changes (the renderer re-uploads then).
    [[nodiscard]] uint64_t Version() const { return _version; }

    // Primitive builders, centred on the origin, with normals, uv0 and tangents.
    // A box of full edge lengths `size`; flat faces (24 vertices, 12 triangles).
    static std::shared_ptr<Mesh> CreateBox(Vector3 size = Vector3(1.0f));
    // A UV sphere: `segments` around y (>= 3), `rings` from pole to pole (>= 2).
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // A capsule along y; `height` is the full height including both caps (taken as 2 * radius
    // when smaller). `rings` per cap (>= 1).
    static std::shared_ptr<Mesh> CreateCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24,
                                               int rings = 8);
    // A closed cylinder along y of full height `height`.
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    // A flat rectangle in the x-z plane facing +y, `size` = (x extent, z extent), split into
    // `subdivisions` x `subdivisions` quads.
    static std::shared_ptr<Mesh> CreatePlane(Vector2 size = Vector2(10.0f), int subdivisions = 1);
    // A surface of revolution around y: `profile` holds (radius, y) points from the top down (y
    // never rising), each joined to the next by a band of `segments` faces around y (>= 3). A
    // point of radius 0 closes the surface there. Each band has its own normals, so the outline
    // keeps its corners (helmets, tapered torsos, pine tiers, lanterns).
    static std::shared_ptr<Mesh> CreateLathe(const std::vector<Vector2>& profile, int segments = 8);

private:
    void Touch() { ++_version; }

    std::string _name;
    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv0;
    std::vector<Vector4> _tangents;
    std::vector<BoneWeight> _boneWeights;
    std::vector<uint32_t> _triangles;
    std::vector<Matrix4x4> _bindPoses;
    uint64_t _id;
    uint64_t _version = 1;
};

}  // namespace Engine
