/*
 * Exercises the mesh arrays, the primitive builders, Append, Validate and RecalculateNormals
 * against geometry that can be worked out by hand. The primitives test runs one table of builders
 * through shared checks: validation comes first because the later loops index the vertices through
 * the triangle list, then follow counts, bounds, volume and per-vertex directions. Signed volume
 * is the strongest of these, as it comes out right only for a surface that is closed and wound
 * outwards, and the append test uses it again for a mirrored part. The tests share no mesh, so
 * their order does not matter.
 */
#include "engine/graphics/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

using namespace Engine;

namespace {

constexpr float Pi = glm::pi<float>();

// Volume enclosed by a closed mesh (divergence theorem); negative when faces point inwards,
// off when the surface has holes.
float SignedVolume(const Mesh& mesh) {
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Triangles();
    double sum = 0.0;
    // Triangle and origin span a tetrahedron of signed volume dot(a, cross(b, c)) / 6. A centred 1
    // x 2 x 3 box adds 3 per triangle: 12 * 3 / 6 = 6. Writing i + 2 < size also keeps an empty
    // list from wrapping below zero.
    for (size_t i = 0; i + 2 < t.size(); i += 3) sum += glm::dot(v[t[i]], glm::cross(v[t[i + 1]], v[t[i + 2]]));
    return static_cast<float>(sum / 6.0);
}

// A mesh with every array filled with distinct values.
std::shared_ptr<Mesh> FullMesh() {
    auto mesh = Mesh::CreateCapsule(0.2f, 1.0f, 8, 2);
    std::vector<BoneWeight> weights;
    // One entry per vertex, as Validate expects. Even vertices put 0.75 on bone 0 and 0.25 on bone
    // 1; odd ones put both shares on bone 1.
    for (size_t i = 0; i < mesh->VertexCount(); ++i)
        weights.push_back({{static_cast<int>(i % 2), 1, 0, 0}, {0.75f, 0.25f, 0.0f, 0.0f}});
    mesh->SetBoneWeights(weights);
    // Two poses, because the weights above refer to bones 0 and 1.
    mesh->SetBindPoses({glm::translate(Matrix4x4(1.0f), {0, -1, 0}), glm::translate(Matrix4x4(1.0f), {0, -1.5f, 0})});
    return mesh;
}

}  // namespace

TEST(Mesh, CopyFromCopiesEveryArrayAndStaysIndependent) {
    auto source = FullMesh();
    Mesh copy("EnemyBody");
    // Leftovers of the target must not survive: a copy replaces, it does not merge.
    copy.SetVertices({{9, 9, 9}});
    copy.SetUv0({{1, 1}, {2, 2}});
    // Read after the setters, so that only CopyFrom can account for a changed version.
    const uint64_t versionBefore = copy.Version();

    copy.CopyFrom(*source);
    EXPECT_EQ(copy.Vertices(), source->Vertices());
    EXPECT_EQ(copy.Normals(), source->Normals());
    EXPECT_EQ(copy.Uv0(), source->Uv0());
    EXPECT_EQ(copy.Triangles(), source->Triangles());
    EXPECT_EQ(copy.Tangents(), source->Tangents());
    EXPECT_EQ(copy.BoneWeights(), source->BoneWeights());
    EXPECT_EQ(copy.BindPoses(), source->BindPoses());
    // Name and id belong to the target and survive the copy; only the arrays are taken over.
    EXPECT_EQ(copy.Name(), "EnemyBody");
    EXPECT_NE(copy.Id(), source->Id());
    EXPECT_NE(copy.Version(), versionBefore);  // the renderer must re-upload

    // Plain auto makes a separate vector here, so the comparison below does not compare the copy
    // with itself.
    const auto copiedVertices = copy.Vertices();
    source->SetVertices({{1, 2, 3}});
    source->SetBindPoses({});
    source->SetTangents({});
    EXPECT_EQ(copy.Vertices(), copiedVertices);
    EXPECT_EQ(copy.BindPoses().size(), 2u);
    EXPECT_FALSE(copy.Tangents().empty());

    // Copying a mesh without some arrays empties them in the target.
    Mesh bare;
    bare.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    bare.SetTriangles({0, 1, 2});
    copy.CopyFrom(bare);
    EXPECT_EQ(copy.VertexCount(), 3u);
    EXPECT_TRUE(copy.Normals().empty());
    EXPECT_TRUE(copy.Uv0().empty());
    EXPECT_TRUE(copy.Tangents().empty());
    EXPECT_TRUE(copy.BoneWeights().empty());
    EXPECT_TRUE(copy.BindPoses().empty());
    EXPECT_FALSE(copy.IsSkinned());
}

TEST(Mesh, PrimitivesAreClosedOutwardFacingAndSized) {
    struct Case {
        const char* Name;
        std::function<std::shared_ptr<Mesh>()> Build;
        // Counts leave out the zero-area halves at the poles. Sphere: 14 middle rings of 48
        // triangles plus 2 polar rings of 24 give 720 = 2 * 24 * 15. Capsule: two caps of 24 * (2
        // * 8 - 1) = 360 plus a wall of 48 give 768 = 4 * 24 * 8.
        size_t Triangles;
        Vector3 Extents;
        float Volume;  // exact volume of the ideal shape (0: open surface)
        float Tolerance;  // relative, for the faceted approximation
    };
    const float r = 0.2f;
    const Case cases[] = {
        {"box",
         [] {
             return Mesh::CreateBox({1, 2, 3});
         },
         12,
         {0.5f, 1.0f, 1.5f},
         6.0f,
         1e-5f},
        {"sphere",
         [] { return Mesh::CreateSphere(0.5f, 24, 16); },
         size_t{2} * 24 * 15,
         {0.5f, 0.5f, 0.5f},
         4.0f / 3.0f * Pi * 0.125f,
         0.04f},
        {"capsule",
         [&] { return Mesh::CreateCapsule(r, 1.0f, 24, 8); },
         size_t{4} * 24 * 8,
         {r, 0.5f, r},
         Pi * r * r * (1.0f - 2 * r) + 4.0f / 3.0f * Pi * r * r * r,
         0.04f},
        {"cylinder",
         [] { return Mesh::CreateCylinder(0.5f, 2.0f, 24); },
         size_t{4} * 24,
         {0.5f, 1.0f, 0.5f},
         Pi * 0.25f * 2.0f,
         0.02f},
        // A lathe closed by radius-0 points: flat top and bottom, a straight wall.
        {"lathe cylinder",
         [] {
             // The first and last bands touch the axis and need one triangle per segment, the wall
             // two: 24 + 48 + 24 = 96.
             return Mesh::CreateLathe({{0, 1}, {0.5f, 1}, {0.5f, -1}, {0, -1}}, 24);
         },
         size_t{4} * 24,
         {0.5f, 1.0f, 0.5f},
         Pi * 0.25f * 2.0f,
         0.02f},
        // Two cones base to base: sloped bands, each with its own normals.
        {"lathe double cone",
         [] {
             // Both bands end on the axis, so each has 24 triangles. Each cone holds a third of Pi
             // * 0.25 * 1.
             return Mesh::CreateLathe({{0, 1}, {0.5f, 0}, {0, -1}}, 24);
         },
         size_t{2} * 24,
         {0.5f, 1.0f, 0.5f},
         2.0f / 3.0f * Pi * 0.25f,
         0.02f},
        {"plane",
         [] {
             // 3 x 3 cells of two triangles make 18. A volume of 0 skips the volume check, which
             // means nothing for an open sheet.
             return Mesh::CreatePlane({4, 6}, 3);
         },
         size_t{2} * 3 * 3,
         {2.0f, 0.0f, 3.0f},
         0.0f,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto mesh = c.Build();
        // An assertion that stops the test, since the loops below would read out of range with a
        // bad index or a short array.
        ASSERT_FALSE(mesh->Validate().has_value()) << *mesh->Validate();
        EXPECT_EQ(mesh->TriangleCount(), c.Triangles);
        EXPECT_EQ(mesh->Normals().size(), mesh->VertexCount());
        EXPECT_EQ(mesh->Uv0().size(), mesh->VertexCount());
        EXPECT_EQ(mesh->Tangents().size(), mesh->VertexCount());
        const Bounds bounds = mesh->GetBounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(bounds.Center[axis], 0.0f, 1e-5f);
            // Extents are half sizes: the 1 x 2 x 3 box gives 0.5, 1 and 1.5.
            EXPECT_NEAR(bounds.Extents[axis], c.Extents[axis], 1e-5f);
        }
        if (c.Volume > 0.0f) {
            // Flat sides cut inside the curve. A 24-sided prism fills about 98.9% of its cylinder,
            // so the loss of 1.1% fits the 2% allowed.
            EXPECT_NEAR(SignedVolume(*mesh), c.Volume, c.Volume * c.Tolerance);
        }

        const auto& v = mesh->Vertices();
        const auto& n = mesh->Normals();
        const auto& t = mesh->Triangles();
        for (size_t i = 0; i < mesh->VertexCount(); ++i) {
            EXPECT_NEAR(glm::length(n[i]), 1.0f, 1e-4f);
            const Vector4 tangent = mesh->Tangents()[i];
            EXPECT_NEAR(glm::length(Vector3(tangent)), 1.0f, 1e-4f);
            EXPECT_NEAR(glm::dot(Vector3(tangent), n[i]), 0.0f, 1e-4f);
            // w holds only the handedness sign, so it is compared exactly.
            EXPECT_EQ(std::abs(tangent.w), 1.0f);
        }
        // Every face's winding agrees with its vertex normals: cross(b - a, c - a) points out.
        int disagreeing = 0, degenerate = 0;
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vector3 cross = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            if (glm::length(cross) < 1e-9f) ++degenerate;
            // A triangle with a zero cross product lands here too, because its dot product is 0.
            // The sum of the three corner normals stands for the face direction on curved
            // surfaces.
            if (glm::dot(cross, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0.0f) ++disagreeing;
        }
        EXPECT_EQ(disagreeing, 0);
        EXPECT_EQ(degenerate, 0);
    }
}

TEST(Mesh, RoundPrimitivesHaveRadialNormals) {
    auto sphere = Mesh::CreateSphere(2.0f, 12, 8);
    for (size_t i = 0; i < sphere->VertexCount(); ++i) {
        EXPECT_NEAR(glm::length(sphere->Vertices()[i]), 2.0f, 1e-5f);
        EXPECT_LT(glm::distance(sphere->Normals()[i], sphere->Vertices()[i] / 2.0f), 1e-5f);
    }
    // On a capsule the normal points away from the nearest point of its core segment.
    auto capsule = Mesh::CreateCapsule(0.3f, 1.6f, 12, 4);
    for (size_t i = 0; i < capsule->VertexCount(); ++i) {
        const Vector3 p = capsule->Vertices()[i];
        // Height 1.6 less two caps of 0.3 leaves a core from -0.5 to 0.5. A point at y = 0.7 is
        // measured from 0.5, one at y = 0.2 from its own height.
        const Vector3 core(0.0f, std::clamp(p.y, -0.5f, 0.5f), 0.0f);
        EXPECT_NEAR(glm::distance(p, core), 0.3f, 1e-5f);
        EXPECT_LT(glm::distance(capsule->Normals()[i], glm::normalize(p - core)), 1e-4f);
    }
    // A capsule shorter than its two caps is a sphere.
    auto squat = Mesh::CreateCapsule(0.5f, 0.2f, 12, 4);
    EXPECT_NEAR(squat->GetBounds().Extents.y, 0.5f, 1e-5f);
}

TEST(Mesh, AppendPlacesPartsBindsBonesAndKeepsMirroredPartsOutward) {
    Mesh body("Body");
    body.Append(*Mesh::CreateBox({1, 1, 1}), glm::translate(Matrix4x4(1.0f), {0, 2, 0}), 1);
    // A mirrored placement (negative scale) would turn faces inside out unless re-wound.
    body.Append(*Mesh::CreateBox({1, 1, 1}), glm::scale(glm::translate(Matrix4x4(1.0f), {3, 0, 0}), {-1, 1, 1}), 0);
    ASSERT_FALSE(body.Validate().has_value());
    EXPECT_EQ(body.VertexCount(), 48u);
    EXPECT_EQ(body.TriangleCount(), 24u);
    // Two unit boxes. If the mirrored one stayed inside out, its -1 would cancel the other and the
    // sum would be 0.
    EXPECT_NEAR(SignedVolume(body), 2.0f, 1e-4f);
    // The first box spans y 1.5 to 2.5 around x = 0. The second is mirrored before it is moved, so
    // it spans x 2.5 to 3.5.
    const Bounds b = body.GetBounds();
    EXPECT_NEAR(b.Min().x, -0.5f, 1e-5f);
    EXPECT_NEAR(b.Max().x, 3.5f, 1e-5f);
    EXPECT_NEAR(b.Max().y, 2.5f, 1e-5f);
    ASSERT_EQ(body.BoneWeights().size(), 48u);
    // Parts are appended in call order, 24 vertices each: index 0 is from the first box, 47 from
    // the second.
    EXPECT_EQ(body.BoneWeights()[0], BoneWeight::Single(1));
    EXPECT_EQ(body.BoneWeights()[47], BoneWeight::Single(0));
    for (size_t i = 0; i < body.VertexCount(); ++i) EXPECT_NEAR(glm::length(body.Normals()[i]), 1.0f, 1e-5f);

    // Appending a part without weights to a weighted mesh keeps the arrays the same length.
    body.Append(*Mesh::CreateSphere(0.5f, 6, 4));
    EXPECT_FALSE(body.Validate().has_value());
}

TEST(Mesh, ValidateNamesTheFirstInconsistency) {
    struct Case {
        const char* Name;
        std::function<void(Mesh&)> Break;
        const char* Expected;
    };
    const Case cases[] = {
        {"normals",
         [](Mesh& m) {
             m.SetNormals({{0, 1, 0}});
         },
         "normals"},
        {"uv",
         [](Mesh& m) {
             m.SetUv0({{0, 0}});
         },
         "uv0"},
        {"weights", [](Mesh& m) { m.SetBoneWeights({BoneWeight::Single(0)}); }, "bone weights"},
        {"index",
         [](Mesh& m) {
             m.SetTriangles({0, 1, 99});
         },
         "triangle index 99"},
        {"length",
         [](Mesh& m) {
             // Both indices are in range, so only the length can be reported.
             m.SetTriangles({0, 1});
         },
         "multiple of 3"},
        {"bone",
         [](Mesh& m) {
             // One weight per vertex passes the length check, which leaves bone 3 against a single
             // bind pose as the only mismatch.
             m.SetBoneWeights(std::vector<BoneWeight>(m.VertexCount(), BoneWeight::Single(3)));
             m.SetBindPoses({Matrix4x4(1.0f)});
         },
         "weights bone 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto mesh = Mesh::CreateBox();
        // The box must start out valid, otherwise the problem found below could not be put down to
        // Break.
        ASSERT_FALSE(mesh->Validate().has_value());
        c.Break(*mesh);
        auto problem = mesh->Validate();
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.Expected), std::string::npos) << *problem;
    }
}

TEST(Mesh, RecalculateNormalsFollowsTheWinding) {
    Mesh quad;
    quad.SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    quad.SetTriangles({0, 2, 1, 0, 3, 2});  // cross(b - a, c - a) = +y
    quad.RecalculateNormals();
    for (const Vector3& n : quad.Normals()) EXPECT_LT(glm::distance(n, Axis::Up), 1e-6f);
    // Same quad, wound the other way. Normals have to be replaced: adding to the earlier +y
    // results would cancel them out.
    quad.SetTriangles({0, 1, 2, 0, 2, 3});
    quad.RecalculateNormals();
    for (const Vector3& n : quad.Normals()) EXPECT_LT(glm::distance(n, -Axis::Up), 1e-6f);
}
