/*
 * Holds triangle meshes in CPU arrays, merges and checks them, derives normals and tangents, and
 * generates primitive shapes. The shape functions feed a Builder vertices first and triangles
 * second, because winding is decided from normals already stored; Finish then moves the arrays
 * into a new Mesh and derives its tangents. Array changes end in Touch, which raises the version a
 * renderer compares to know when to upload again. The setters take arrays of whatever length, so a
 * mesh may be inconsistent between two calls, and Validate reports what still disagrees
 * afterwards.
 */
#include "engine/graphics/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace Engine {
namespace {

// Counts up from 1, so no mesh gets id 0. Ids of destroyed meshes are not handed back.
uint64_t NextMeshId() {
    static uint64_t next = 0;
    return ++next;
}

// Fills `array` to `count` entries with `fill` when the other side of a merge has the array.
template <class T>
void PadTo(std::vector<T>& array, size_t count, const T& fill) {
    // Grows but never shrinks, so entries already present keep their values.
    if (array.size() < count) array.resize(count, fill);
}

// A surface of revolution around y, built row by row from the top. Each row is a ring of
// `segments` + 1 vertices (the last repeats the first with u = 1, for a clean uv seam).
struct LatheRow {
    float Radius;  // distance from the y axis
    float Y;  // height
    Vector2 Normal;  // (outward, up) components of the unit normal
    float V;  // texture v, 1 at the top
};

// Gathers one shape's arrays. Positions, normals and uvs grow together in AddVertex, so one index
// is valid in all three.
class Builder {
public:
    explicit Builder(std::string name) : _mesh(std::make_shared<Mesh>(std::move(name))) {}

    // Returns the new vertex's index for use in triangles. `n` may have any length except zero,
    // which cannot be normalized.
    uint32_t AddVertex(Vector3 p, Vector3 n, Vector2 uv) {
        _vertices.push_back(p);
        _normals.push_back(glm::normalize(n));
        _uv.push_back(uv);
        return static_cast<uint32_t>(_vertices.size() - 1);
    }
    // Adds the triangle wound outward (against the vertex normals); slivers at poles are dropped.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        // Twice the triangle's area as a length, pointing to the side from which a, b, c run
        // counter-clockwise.
        const Vector3 cross = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
        // Compares squared length, so the cut is at a cross product of 1e-7. Legs of 1 mm at a
        // right angle give 1e-6 and stay; legs of 0.1 mm give 1e-8 and are dropped. The vertices
        // remain even when no triangle uses them.
        if (glm::dot(cross, cross) < 1e-14f) return;
        // The three normals are summed so that smooth shapes, whose corners point different ways,
        // still give one clear side. Callers may therefore list corners in either order.
        if (glm::dot(cross, _normals[a] + _normals[b] + _normals[c]) < 0.0f) std::swap(b, c);
        _triangles.insert(_triangles.end(), {a, b, c});
    }
    // Corners go around the edge, so both triangles share the diagonal a-c. Each is tested
    // separately, which lets a quad with one collapsed edge keep its other half.
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }
    // Can be called repeatedly on one builder: indices start at `first`, and bands are made only
    // between rows of the same call. `segments` must be at least 1, since u divides by it.
    void AddLathe(const std::vector<LatheRow>& rows, int segments) {
        const uint32_t first = static_cast<uint32_t>(_vertices.size());
        const uint32_t stride = static_cast<uint32_t>(segments + 1);
        for (const LatheRow& row : rows) {
            for (int i = 0; i <= segments; ++i) {
                const float u = static_cast<float>(i) / static_cast<float>(segments);
                const float angle = u * glm::two_pi<float>();
                // Angle 0 points along +z and grows toward +x. The same unit direction carries
                // both the radius and the outward part of the normal.
                const Vector3 around(std::sin(angle), 0.0f, std::cos(angle));
                AddVertex(around * row.Radius + Vector3(0.0f, row.Y, 0.0f),
                          around * row.Normal.x + Vector3(0.0f, row.Normal.y, 0.0f), Vector2(u, row.V));
            }
        }
        // Written as r + 1 < size because size - 1 would wrap around for an empty row list.
        for (uint32_t r = 0; r + 1 < rows.size(); ++r)
            for (uint32_t i = 0; i < stride - 1; ++i) {
                // With 8 segments the stride is 9, so r = 1, i = 2 gives a = first + 11 and b =
                // first + 20, directly below it. At a pole one edge of the quad shrinks to nothing
                // and AddTriangle drops that half.
                const uint32_t a = first + r * stride + i;
                const uint32_t b = a + stride;
                AddQuad(a, b, b + 1, a + 1);
            }
    }
    // A flat disc at height y facing up (+1) or down (-1).
    void AddDisc(float radius, float y, float facing, int segments) {
        const Vector3 n(0.0f, facing, 0.0f);
        const uint32_t center = AddVertex(Vector3(0.0f, y, 0.0f), n, Vector2(0.5f));
        const uint32_t first = static_cast<uint32_t>(_vertices.size());
        // No repeated vertex is needed here: the uvs are a flat projection of the disc, so they
        // meet where the ring closes and the modulo below can return to the first vertex.
        for (int i = 0; i < segments; ++i) {
            const float angle = static_cast<float>(i) / static_cast<float>(segments) * glm::two_pi<float>();
            const Vector2 c(std::sin(angle), std::cos(angle));
            AddVertex(Vector3(c.x * radius, y, c.y * radius), n, Vector2(0.5f) + c * 0.5f);
        }
        // This order faces up; for a disc facing down, AddTriangle swaps it to match the normals.
        for (int i = 0; i < segments; ++i)
            AddTriangle(center, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>((i + 1) % segments));
    }

    // Call once, as the arrays are moved out. Tangents come last because they are computed from
    // the positions, normals, uvs and triangles set before them.
    std::shared_ptr<Mesh> Finish() {
        _mesh->SetVertices(std::move(_vertices));
        _mesh->SetNormals(std::move(_normals));
        _mesh->SetUv0(std::move(_uv));
        _mesh->SetTriangles(std::move(_triangles));
        _mesh->RecalculateTangents();
        return _mesh;
    }

private:
    std::shared_ptr<Mesh> _mesh;
    std::vector<Vector3> _vertices, _normals;
    std::vector<Vector2> _uv;
    std::vector<uint32_t> _triangles;
};

}  // namespace

Mesh::Mesh() : Mesh("Mesh") {}
Mesh::Mesh(std::string name) : _name(std::move(name)), _id(NextMeshId()) {}

// Like the other setters, replaces the whole array without checking its length or updating data
// derived from it. After moving vertices, normals and tangents must be recalculated by the caller.
void Mesh::SetVertices(std::vector<Vector3> vertices) {
    _vertices = std::move(vertices);
    Touch();
}
void Mesh::SetNormals(std::vector<Vector3> normals) {
    _normals = std::move(normals);
    Touch();
}
void Mesh::SetUv0(std::vector<Vector2> uv) {
    _uv0 = std::move(uv);
    Touch();
}
void Mesh::SetTangents(std::vector<Vector4> tangents) {
    _tangents = std::move(tangents);
    Touch();
}
void Mesh::SetBoneWeights(std::vector<BoneWeight> weights) {
    _boneWeights = std::move(weights);
    Touch();
}
void Mesh::SetTriangles(std::vector<uint32_t> triangles) {
    _triangles = std::move(triangles);
    Touch();
}
void Mesh::SetBindPoses(std::vector<Matrix4x4> bindPoses) {
    _bindPoses = std::move(bindPoses);
    Touch();
}

void Mesh::CopyFrom(const Mesh& source) {
    // A self copy changes nothing, so it also leaves the version alone and causes no new upload.
    if (&source == this) return;
    _vertices = source._vertices;
    _normals = source._normals;
    _uv0 = source._uv0;
    _triangles = source._triangles;
    _tangents = source._tangents;
    _boneWeights = source._boneWeights;
    _bindPoses = source._bindPoses;
    Touch();
}

// The name and id survive, so the object can be refilled under the same identity.
void Mesh::Clear() {
    _vertices.clear();
    _normals.clear();
    _uv0.clear();
    _tangents.clear();
    _boneWeights.clear();
    _triangles.clear();
    _bindPoses.clear();
    Touch();
}

void Mesh::Append(const Mesh& part, const Matrix4x4& placement, int bone) {
    // Copied first: `part` may be this mesh.
    const std::vector<Vector3> partVertices = part._vertices;
    const std::vector<Vector3> partNormals = part._normals;
    const std::vector<Vector2> partUv = part._uv0;
    const std::vector<Vector4> partTangents = part._tangents;
    const std::vector<BoneWeight> partWeights = part._boneWeights;
    const std::vector<uint32_t> partTriangles = part._triangles;

    // Taken before anything is pushed: it is both the length the older arrays are padded to and
    // the offset for the new indices. Bind poses are not merged, so the caller sets them for the
    // combined mesh.
    const size_t base = _vertices.size();
    const bool mine = base > 0;
    const glm::mat3 linear(placement);
    // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2 turns
    // the slope (1, -1, 0) into (2, -1, 0) and its normal (1, 1, 0) into (0.5, 1, 0), whose dot
    // product is still 0. The placement must be invertible for this.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const bool mirrored = glm::determinant(linear) < 0.0f;

    for (const Vector3& v : partVertices) _vertices.push_back(Vector3(placement * Vector4(v, 1.0f)));

    // An optional array is written if either side has it; if neither does, it stays empty.
    // Appending 3 vertices with normals to 4 without pads the first 4 with up, giving 7 normals
    // for 7 vertices. The blocks below follow the same pattern.
    if (!partNormals.empty() || (mine && !_normals.empty())) {
        PadTo(_normals, base, Vector3(0.0f, 1.0f, 0.0f));
        for (size_t i = 0; i < partVertices.size(); ++i)
            _normals.push_back(i < partNormals.size() ? glm::normalize(normalMatrix * partNormals[i])
                                                      : Vector3(0.0f, 1.0f, 0.0f));
    }
    if (!partUv.empty() || (mine && !_uv0.empty())) {
        PadTo(_uv0, base, Vector2(0.0f));
        for (size_t i = 0; i < partVertices.size(); ++i) _uv0.push_back(i < partUv.size() ? partUv[i] : Vector2(0.0f));
    }
    if (!partTangents.empty() || (mine && !_tangents.empty())) {
        PadTo(_tangents, base, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
        for (size_t i = 0; i < partVertices.size(); ++i) {
            if (i < partTangents.size()) {
                // Tangents run along the surface, so they turn with the plain matrix, not the
                // normal matrix.
                const Vector3 t = glm::normalize(linear * Vector3(partTangents[i]));
                // A mirror reverses cross(n, t) relative to the mirrored bitangent, so the
                // handedness sign flips with it.
                _tangents.push_back(Vector4(t, mirrored ? -partTangents[i].w : partTangents[i].w));
            } else {
                _tangents.push_back(Vector4(1.0f, 0.0f, 0.0f, 1.0f));
            }
        }
    }
    // A given bone overrides the part's own weights. Kept weights are copied with their indices
    // unchanged, so they must already refer to this mesh's bones. Vertices without weights go
    // fully to bone 0, including earlier ones when the first weighted part arrives.
    if (bone >= 0 || !partWeights.empty() || (mine && !_boneWeights.empty())) {
        PadTo(_boneWeights, base, BoneWeight::Single(0));
        for (size_t i = 0; i < partVertices.size(); ++i) {
            if (bone >= 0)
                _boneWeights.push_back(BoneWeight::Single(bone));
            else
                _boneWeights.push_back(i < partWeights.size() ? partWeights[i] : BoneWeight::Single(0));
        }
    }
    // Indices left over after the last full triangle are ignored. With 24 vertices already here,
    // part index 3 becomes 27.
    for (size_t t = 0; t + 2 < partTriangles.size(); t += 3) {
        const auto a = static_cast<uint32_t>(base + partTriangles[t]);
        auto b = static_cast<uint32_t>(base + partTriangles[t + 1]);
        auto c = static_cast<uint32_t>(base + partTriangles[t + 2]);
        if (mirrored) std::swap(b, c);  // a mirror would turn the faces inside out
        _triangles.insert(_triangles.end(), {a, b, c});
    }
    Touch();
}

// Vertices sharing an index are smoothed together; those at the same place with separate indices
// keep a hard edge. Tangents are not refreshed, so call RecalculateTangents afterwards if they are
// in use.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> normals(_vertices.size(), Vector3(0.0f));
    for (size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        const uint32_t a = _triangles[t], b = _triangles[t + 1], c = _triangles[t + 2];
        // Skipped because the indices may not fit the current vertices.
        if (a >= _vertices.size() || b >= _vertices.size() || c >= _vertices.size()) continue;
        // The cross product's length is twice the area: larger faces weigh more.
        const Vector3 n = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Vertices without a usable face sum to zero, which cannot be normalized, so they point up.
    for (Vector3& n : normals) n = glm::dot(n, n) > 0.0f ? glm::normalize(n) : Vector3(0.0f, 1.0f, 0.0f);
    SetNormals(std::move(normals));
}

// Sums per triangle the directions in which u and v grow, then makes each vertex's sum a unit
// vector across its normal, with a sign for the bitangent.
void Mesh::RecalculateTangents() {
    const size_t count = _vertices.size();
    // Without a normal and a uv for each vertex, old tangents are removed, since they may no
    // longer fit.
    if (_normals.size() != count || _uv0.size() != count) {
        SetTangents({});
        return;
    }
    std::vector<Vector3> sdir(count, Vector3(0.0f)), tdir(count, Vector3(0.0f));
    for (size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        const uint32_t i[3] = {_triangles[t], _triangles[t + 1], _triangles[t + 2]};
        if (i[0] >= count || i[1] >= count || i[2] >= count) continue;
        const Vector3 e1 = _vertices[i[1]] - _vertices[i[0]], e2 = _vertices[i[2]] - _vertices[i[0]];
        const Vector2 d1 = _uv0[i[1]] - _uv0[i[0]], d2 = _uv0[i[2]] - _uv0[i[0]];
        // Twice the signed uv area of the triangle; negative where the texture is mirrored. Near
        // zero the uvs lie on a line and give no direction.
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::abs(det) < 1e-12f) continue;
        const float r = 1.0f / det;
        // Solves e1 = s * d1.x + u * d1.y and the same for e2. For edges along x and y with uv
        // steps (2, 0) and (0, 2), det is 4, s is half of e1 and u is half of e2.
        const Vector3 s = (e1 * d2.y - e2 * d1.y) * r;
        const Vector3 u = (e2 * d1.x - e1 * d2.x) * r;
        for (uint32_t v : i) {
            sdir[v] += s;
            tdir[v] += u;
        }
    }
    std::vector<Vector4> tangents(count);
    for (size_t v = 0; v < count; ++v) {
        const Vector3 n = _normals[v];
        // Removes the part along the normal, as averaging over neighbouring faces can tilt the sum
        // out of the surface.
        Vector3 t = sdir[v] - n * glm::dot(n, sdir[v]);
        // The fallback changes axis near vertical normals because the cross product of up with a
        // nearly parallel normal would be almost zero.
        if (glm::dot(t, t) < 1e-12f) {
            // No uv gradient here (a pole): any direction across the normal will do.
            t = glm::cross(std::abs(n.y) < 0.99f ? Axis::Up : Axis::Right, n);
        }
        t = glm::normalize(t);
        // With n = +z and a mirrored texture giving t = -x, cross(n, t) is -y; if v grows toward
        // +y the dot product is negative and w is -1.
        const float w = glm::dot(glm::cross(n, t), tdir[v]) < 0.0f ? -1.0f : 1.0f;
        tangents[v] = Vector4(t, w);
    }
    SetTangents(std::move(tangents));
}

// Scans the vertices on every call, so keep the result if it is needed repeatedly.
Bounds Mesh::GetBounds() const {
    if (_vertices.empty()) return {};
    // Starting from a real vertex keeps the origin out of the box of a mesh that lies elsewhere.
    Vector3 lo = _vertices.front(), hi = _vertices.front();
    for (const Vector3& v : _vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return Bounds::FromMinMax(lo, hi);
}

std::optional<std::string> Mesh::Validate() const {
    const size_t n = _vertices.size();
    // Empty counts as valid because these arrays are optional.
    auto sized = [n](size_t size) { return size == 0 || size == n; };
    if (!sized(_normals.size()))
        return "mesh \"" + _name + "\" has " + std::to_string(_normals.size()) + " normals for " + std::to_string(n) +
               " vertices";
    if (!sized(_uv0.size()))
        return "mesh \"" + _name + "\" has " + std::to_string(_uv0.size()) + " uv0 entries for " + std::to_string(n) +
               " vertices";
    if (!sized(_tangents.size()))
        return "mesh \"" + _name + "\" has " + std::to_string(_tangents.size()) + " tangents for " + std::to_string(n) +
               " vertices";
    if (!sized(_boneWeights.size()))
        return "mesh \"" + _name + "\" has " + std::to_string(_boneWeights.size()) + " bone weights for " +
               std::to_string(n) + " vertices";
    if (_triangles.size() % 3 != 0)
        return "mesh \"" + _name + "\" has a triangle list that is not a multiple of 3 long";
    for (uint32_t index : _triangles)
        if (index >= n)
            return "mesh \"" + _name + "\" has a triangle index " + std::to_string(index) + " beyond its " +
                   std::to_string(n) + " vertices";
    // Weights are compared with bind poses only if both exist; without either, the mesh is not
    // skinned. Slots of weight 0 are skipped, so their index does not matter.
    if (!_boneWeights.empty() && !_bindPoses.empty())
        for (const BoneWeight& w : _boneWeights)
            for (size_t k = 0; k < 4; ++k)
                if (w.Weights[k] > 0.0f && (w.Indices[k] < 0 || static_cast<size_t>(w.Indices[k]) >= _bindPoses.size()))
                    return "mesh \"" + _name + "\" weights bone " + std::to_string(w.Indices[k]) + " but has " +
                           std::to_string(_bindPoses.size()) + " bind poses";
    return std::nullopt;
}

// Each face gets four vertices of its own, since a shared corner could not hold three normals.
std::shared_ptr<Mesh> Mesh::CreateBox(Vector3 size) {
    Builder b("Box");
    const Vector3 h = size * 0.5f;
    struct Face {
        Vector3 N, V;  // normal and the face's "up" (texture v direction)
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                           {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}}};
    for (const Face& f : faces) {
        const Vector3 u = glm::cross(f.V, f.N);  // cross(u, v) = n, so (u, v, n) is right-handed
        // Corners are sums of unit axes scaled per component by the half size. For the +z face u
        // is +x, so the first corner is (-1, -1, 1) * h.
        const uint32_t first = b.AddVertex((f.N - u - f.V) * h, f.N, {0, 0});
        b.AddVertex((f.N + u - f.V) * h, f.N, {1, 0});
        b.AddVertex((f.N + u + f.V) * h, f.N, {1, 1});
        b.AddVertex((f.N - u + f.V) * h, f.N, {0, 1});
        b.AddQuad(first, first + 1, first + 2, first + 3);
    }
    return b.Finish();
}

// Sweeps a half circle from the top pole to the bottom one. Too small counts are raised to the
// least that still encloses a volume.
std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<LatheRow> rows;
    for (int j = 0; j <= rings; ++j) {
        const float theta = static_cast<float>(j) / static_cast<float>(rings) * glm::pi<float>();
        // On a sphere the unit normal is also the position divided by the radius. With 4 rings, j
        // = 1 is 45 degrees: n = (0.707, 0.707) and v = 0.75.
        const Vector2 n(std::sin(theta), std::cos(theta));
        rows.push_back({radius * n.x, radius * n.y, n, 1.0f - static_cast<float>(j) / static_cast<float>(rings)});
    }
    Builder b("Sphere");
    b.AddLathe(rows, segments);
    return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // Keeps the straight part from becoming negative, which would push the caps through each
    // other.
    height = std::max(height, 2.0f * radius);
    const float half = height * 0.5f - radius;  // half length of the straight part
    std::vector<LatheRow> rows;
    // Spreads v evenly over height: at height 2, y = 0.5 gives 0.75. The guard covers a capsule of
    // zero radius and height.
    auto v = [height](float y) { return height > 0.0f ? y / height + 0.5f : 0.5f; };
    for (int k = 0; k <= rings; ++k) {  // top cap, pole to equator
        const float a = static_cast<float>(k) / static_cast<float>(rings) * glm::half_pi<float>();
        const Vector2 n(std::sin(a), std::cos(a));
        rows.push_back({radius * n.x, half + radius * n.y, n, v(half + radius * n.y)});
    }
    // The equator is repeated at the lower height, so the quads between the two equator rows form
    // the straight side. In a capsule as short as its caps those rows coincide and their triangles
    // are dropped.
    for (int k = 0; k <= rings; ++k) {  // bottom cap, equator to pole
        const float a =
            glm::half_pi<float>() + static_cast<float>(k) / static_cast<float>(rings) * glm::half_pi<float>();
        const Vector2 n(std::sin(a), std::cos(a));
        rows.push_back({radius * n.x, -half + radius * n.y, n, v(-half + radius * n.y)});
    }
    Builder b("Capsule");
    b.AddLathe(rows, segments);
    return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    Builder b("Cylinder");
    // Side and discs have separate vertices, which keeps the rim sharp: outward normals on the
    // side, vertical ones on the caps.
    b.AddLathe({{radius, h, {1, 0}, 1.0f}, {radius, -h, {1, 0}, 0.0f}}, segments);
    b.AddDisc(radius, h, 1.0f, segments);
    b.AddDisc(radius, -h, -1.0f, segments);
    return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreateLathe(const std::vector<Vector2>& profile, int segments) {
    segments = std::max(segments, 3);
    Builder b("Lathe");
    const float top = profile.empty() ? 0.0f : profile.front().y;
    const float depth = profile.empty() ? 0.0f : top - profile.back().y;
    // Measures v by height, not by length along the outline: for a profile from y = 2 to 0, y =
    // 1.5 gives 0.75. A level profile has no depth and gets 1 throughout.
    auto v = [&](float y) { return depth > 0.0f ? 1.0f - (top - y) / depth : 1.0f; };
    // Fewer than two points make no band and give an empty mesh.
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vector2 a = profile[i], c = profile[i + 1];
        const Vector2 along = c - a;  // downwards or level
        // Repeated points have no direction to take a normal from.
        if (glm::dot(along, along) < 1e-12f) continue;
        // Outward across a band walked from the top down: a wall faces out, a rim facing up is
        // walked outward, one facing down inward.
        const Vector2 normal = glm::normalize(Vector2(-along.y, along.x));
        // Each band adds its own two rows, so a profile point between bands exists twice with
        // different normals. A wall from (1, 2) to (1, 0) has along = (0, -2) and normal (1, 0),
        // straight outward.
        b.AddLathe({{a.x, a.y, normal, v(a.y)}, {c.x, c.y, normal, v(c.y)}}, segments);
    }
    return b.Finish();
}

std::shared_ptr<Mesh> Mesh::CreatePlane(Vector2 size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b("Plane");
    const auto n = static_cast<uint32_t>(subdivisions);
    // Lays out n + 1 vertices per row, one more than the quads. The builder starts empty, so the
    // indices below need no offset.
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i) {
            const Vector2 uv(static_cast<float>(i) / static_cast<float>(n),
                             static_cast<float>(j) / static_cast<float>(n));
            b.AddVertex(Vector3((uv.x - 0.5f) * size.x, 0.0f, (uv.y - 0.5f) * size.y), Axis::Up, uv);
        }
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i) {
            // With n = 2 a row has 3 vertices, so j = 1, i = 0 gives the quad 3, 4, 7, 6. That
            // order faces down, and AddTriangle turns it to match the up normals.
            const uint32_t a = j * (n + 1) + i;
            b.AddQuad(a, a + 1, a + n + 2, a + n + 1);
        }
    return b.Finish();
}

}  // namespace Engine
