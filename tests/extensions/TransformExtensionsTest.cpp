/*
 * Checks copying of transforms, editing of child lists, setting of world scale and re-centring of
 * a parent. Most tests put objects under scaled, moved or rotated parents, because local and world
 * values coincide under an identity parent and a mix-up would go unnoticed. Unlike component
 * destruction, DestroyChildren takes effect before it returns, without a frame step.
 */
#include "extensions/TransformExtensions.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using Game::Scripts::Extensions::TransformExtensions;
using namespace Engine;

namespace {
bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-4f; }
// A quaternion and its negation are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between them, so this limit allows about half a degree.
bool Near(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }
}  // namespace

TEST(TransformExtensions, CopyTRSChangesTheFirstArgument) {
    Runtime runtime;
    auto& parent = GameObject::Create("parent");
    // The scale and offset make the child's local values differ from its world values.
    parent.GetTransform().SetLocalScale(Vector3(2.0f));
    parent.GetTransform().SetLocalPosition({1, 0, 0});
    auto& source = GameObject::Create("source", &parent.GetTransform());
    auto& target = GameObject::Create("target");
    target.GetTransform().SetPositionAndRotation({5, 6, 7}, EulerDegrees({0, 30, 0}));
    target.GetTransform().SetLocalScale({1, 2, 3});

    // The first argument receives the values, so the object called source takes over target's
    // placement.
    TransformExtensions::CopyTRS(source.GetTransform(), target.GetTransform());
    EXPECT_TRUE(Near(source.GetTransform().Position(), {5, 6, 7}));
    EXPECT_TRUE(Near(source.GetTransform().Rotation(), EulerDegrees({0, 30, 0})));
    EXPECT_EQ(source.GetTransform().LocalScale(), Vector3(1, 2, 3));  // local, not world
    EXPECT_EQ(target.GetTransform().LocalScale(), Vector3(1, 2, 3));

    // Local values are copied unchanged between different spaces: the child gets local position
    // (1, 0, 0) although its parent already stands there in the world.
    TransformExtensions::CopyLocalTRS(source.GetTransform(), parent.GetTransform());
    EXPECT_EQ(source.GetTransform().LocalPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(source.GetTransform().LocalScale(), Vector3(2.0f));
}

TEST(TransformExtensions, ChildrenAreListedAddedAndDestroyedAtOnce) {
    Runtime runtime;
    auto& parent = GameObject::Create("parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    auto& a = GameObject::Create("a", &parent.GetTransform());
    auto& b = GameObject::Create("b");
    b.GetTransform().SetPosition({1, 2, 3});
    auto& grand = GameObject::Create("grand", &a.GetTransform());

    // The null entry must be skipped without stopping the call.
    Transform* const adds[] = {&b.GetTransform(), nullptr};
    TransformExtensions::AddChildren(parent.GetTransform(), adds);
    // An added child goes after those already present.
    EXPECT_EQ(TransformExtensions::GetChildren(parent.GetTransform()),
              (std::vector<Transform*>{&a.GetTransform(), &b.GetTransform()}));
    EXPECT_TRUE(Near(b.GetTransform().Position(), {1, 2, 3}));  // world position kept

    {
        LogCapture log;
        // grand sits below parent through a, so putting parent under it would close a loop. The
        // request must log one error and leave the hierarchy as it was.
        Transform* const loop[] = {&parent.GetTransform()};
        TransformExtensions::AddChildren(grand.GetTransform(), loop);  // would make a cycle
        EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
        EXPECT_EQ(parent.GetTransform().Parent(), nullptr);
    }

    // Taken before the call, since the plain references a and grand are unusable once their
    // objects are destroyed.
    Ref<GameObject> refA(&a), refGrand(&grand);
    TransformExtensions::DestroyChildren(parent.GetTransform());
    EXPECT_FALSE(refA);  // gone now, not at the end of the frame
    EXPECT_FALSE(refGrand);
    EXPECT_EQ(parent.GetTransform().ChildCount(), 0u);
}

TEST(TransformExtensions, SetLossyScaleDividesByTheAncestors) {
    Runtime runtime;
    auto& root = GameObject::Create("root");
    root.GetTransform().SetLocalScale({2, 4, 0});
    auto& middle = GameObject::Create("middle", &root.GetTransform());
    middle.GetTransform().SetLocalScale({0.5f, 2, 1});
    auto& leaf = GameObject::Create("leaf", &middle.GetTransform());
    leaf.GetTransform().SetLocalScale({7, 7, 7});

    TransformExtensions::SetLossyScale(leaf.GetTransform(), {3, 16, 5});
    // The ancestors' scales multiply to 1, 8 and 0, so x becomes 3 / 1 = 3 and y becomes 16 / 8 =
    // 2. Dividing z by zero is impossible, so its old 7 stays.
    EXPECT_EQ(leaf.GetTransform().LocalScale(), Vector3(3, 2, 7));  // z unreachable under a zero scale
    // World z is left out of the comparison because the zero scale above keeps it from reaching 5.
    EXPECT_TRUE(Near(Vector3(leaf.GetTransform().LossyScale().x, leaf.GetTransform().LossyScale().y, 0), {3, 16, 0}));
    // A root has no ancestors to divide by, so its local scale is simply replaced, including the
    // zero.
    TransformExtensions::SetLossyScale(root.GetTransform(), {1, 1, 1});
    EXPECT_EQ(root.GetTransform().LocalScale(), Vector3(1.0f));
}

TEST(TransformExtensions, PutParentToChildrenOriginKeepsChildrenInPlace) {
    Runtime runtime;
    auto& parent = GameObject::Create("parent");
    // With rotation and scale on the parent, restoring the children takes more than subtracting an
    // offset.
    parent.GetTransform().SetPositionAndRotation({5, 5, 5}, EulerDegrees({0, 90, 0}));
    parent.GetTransform().SetLocalScale(Vector3(2.0f));
    auto& a = GameObject::Create("a", &parent.GetTransform());
    auto& b = GameObject::Create("b", &parent.GetTransform());
    a.GetTransform().SetPosition({0, 0, 0});
    b.GetTransform().SetPosition({4, 2, 0});
    // Saved before the move, to compare with the rotation afterwards.
    const Quaternion bRotation = b.GetTransform().Rotation();

    TransformExtensions::PutParentToChildrenOrigin(parent.GetTransform());
    // The parent goes to the average of its children's world positions: ((0 + 4) / 2, (0 + 2) / 2,
    // 0).
    EXPECT_TRUE(Near(parent.GetTransform().Position(), {2, 1, 0}));
    EXPECT_TRUE(Near(a.GetTransform().Position(), {0, 0, 0}));
    EXPECT_TRUE(Near(b.GetTransform().Position(), {4, 2, 0}));
    EXPECT_TRUE(Near(b.GetTransform().Rotation(), bRotation));
    EXPECT_EQ(parent.GetTransform().GetChild(0), &a.GetTransform());  // order kept

    auto& lonely = GameObject::Create("lonely");
    lonely.GetTransform().SetPosition({1, 1, 1});
    // With no children there is no average, so the object must stay where it is.
    TransformExtensions::PutParentToChildrenOrigin(lonely.GetTransform());
    EXPECT_EQ(lonely.GetTransform().Position(), Vector3(1, 1, 1));
}
