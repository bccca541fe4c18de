#include "engine/graphics/MeshRenderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace Engine;

namespace {

// Body mesh of one box weighted to bone 0, bound with the bone at (0, 1, 0).
std::shared_ptr<Mesh> OneBoneMesh() {
    auto mesh = std::make_shared<Mesh>("Body");
    mesh->Append(*Mesh::CreateBox(Vector3(0.2f)), glm::translate(Matrix4x4(1.0f), {0, 1, 0}), 0);
    mesh->SetBindPoses({glm::translate(Matrix4x4(1.0f), {0, -1, 0})});
    return mesh;
}

class SkinnedMeshRendererTest : public testing::Test {
protected:
    Runtime runtime;
};

}  // namespace

TEST_F(SkinnedMeshRendererTest, BonesAreFoundByNameNearestFirst) {
    // Two fighters side by side under one level, each with a "Hips" bone.
    GameObject& level = GameObject::Create("Level");
    GameObject& a = GameObject::Create("A", &level.GetTransform());
    GameObject& b = GameObject::Create("B", &level.GetTransform());
    GameObject::Create("Hips", &a.GetTransform());  // the neighbour's
    GameObject& hipsB = GameObject::Create("Hips", &b.GetTransform());
    GameObject& body = GameObject::Create("Body", &b.GetTransform());  // the renderer sits beside the bones
    auto& skin = body.AddComponent<SkinnedMeshRenderer>();
    skin.SetSharedMesh(OneBoneMesh());
    skin.SetBoneNames({"Hips"});
    ASSERT_EQ(skin.Bones().size(), 1u);
    EXPECT_EQ(skin.Bones()[0].Get(), &hipsB);

    // With its own bone gone it does not borrow the neighbour's.
    GameObject::DestroyImmediate(&hipsB);
    EXPECT_EQ(skin.Bones()[0].Get(), nullptr);
    Matrix4x4 m[SkinnedMeshRenderer::MaxBones];
    EXPECT_FALSE(skin.ComputeSkinMatrices(m));
    skin.SetBoneNames({"Nowhere"});
    EXPECT_FALSE(skin.ComputeSkinMatrices(m));

    // A bone created later is picked up when it appears.
    GameObject& late = GameObject::Create("Nowhere", &b.GetTransform());
    EXPECT_TRUE(skin.ComputeSkinMatrices(m));
    EXPECT_EQ(skin.Bones()[0].Get(), &late);
}

TEST_F(SkinnedMeshRendererTest, SkinFollowsTheBoneAndFallsBackToRigid) {
    GameObject& fighter = GameObject::Create("Fighter");
    GameObject& bone = GameObject::Create("Spine", &fighter.GetTransform());
    bone.GetTransform().SetLocalPosition({0, 1, 0});
    auto& skin = fighter.AddComponent<SkinnedMeshRenderer>();
    skin.SetSharedMesh(OneBoneMesh());
    skin.SetBones({&bone});
    EXPECT_EQ(skin.BoneNames(), std::vector<std::string>{"Spine"});

    Matrix4x4 m[SkinnedMeshRenderer::MaxBones];
    ASSERT_TRUE(skin.ComputeSkinMatrices(m));
    EXPECT_LT(glm::distance(Vector3(m[0] * Vector4(0, 1, 0, 1)), Vector3(0, 1, 0)), 1e-6f);  // at rest

    bone.GetTransform().SetLocalPosition({2, 3, 0});
    ASSERT_TRUE(skin.ComputeSkinMatrices(m));
    EXPECT_LT(glm::distance(Vector3(m[0] * Vector4(0, 1, 0, 1)), Vector3(2, 3, 0)), 1e-6f);
    EXPECT_LT(glm::distance(skin.WorldBounds().Center, Vector3(2, 3, 0)), 1e-5f);

    // Too short an output, or a mesh with more bind poses than bones: drawn rigidly.
    EXPECT_FALSE(skin.ComputeSkinMatrices(std::span<Matrix4x4>(m, 0)));
    auto twoBones = OneBoneMesh();
    twoBones->SetBindPoses({Matrix4x4(1.0f), Matrix4x4(1.0f)});
    skin.SetSharedMesh(twoBones);
    EXPECT_FALSE(skin.ComputeSkinMatrices(m));
    EXPECT_LT(glm::distance(skin.WorldBounds().Center, Vector3(0, 1, 0)), 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, RenderersRegisterWhileEnabledAndActive) {
    GameObject& object = GameObject::Create("Prop");
    auto& renderer = object.AddComponent<MeshRenderer>();
    auto listed = [&] {
        for (RendererComponent* r : RendererComponent::ActiveRenderers())
            if (r == &renderer) return true;
        return false;
    };
    EXPECT_TRUE(listed());
    renderer.SetEnabled(false);
    EXPECT_FALSE(listed());
    renderer.SetEnabled(true);
    object.SetActive(false);
    EXPECT_FALSE(listed());
    object.SetActive(true);
    EXPECT_TRUE(listed());
    renderer.SetVisible(false);  // hidden stays listed; the renderer skips it
    EXPECT_TRUE(listed());
    GameObject::DestroyImmediate(&object);
    EXPECT_TRUE(RendererComponent::ActiveRenderers().empty());
}
