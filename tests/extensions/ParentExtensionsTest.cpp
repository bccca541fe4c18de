/*
 * Checks that FillWithObject splits a box, given by its size, centre and cell counts, into equal
 * cells and puts one copy of a JSON template at the centre of each. The plain call returns game
 * objects, the templated one the named component of each copy. Empty results are covered for a
 * zero count and for a template that is no JSON object.
 */
#include "extensions/ParentExtensions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using Game::Scripts::Extensions::ParentExtensions;
using namespace Engine;

namespace {
class FillProbe : public Component {};

bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-4f; }
}  // namespace

TEST(ParentExtensions, FillWithObjectLaysOutAGridOfCells) {
    Runtime runtime;
    ComponentRegistry::Current().Register<FillProbe>("ParentExtensionsTest.FillProbe");
    auto& parent = GameObject::Create("parent");
    parent.GetTransform().SetLocalScale(Vector3(2.0f));  // the cells are scaled in world space
    const nlohmann::json cell = {{"name", "Cell"}, {"components", {{{"type", "ParentExtensionsTest.FillProbe"}}}}};

    const auto copies =
        ParentExtensions::FillWithObject({4, 2, 6}, cell, {10, 0, 0}, {2, 1, 3}, &parent.GetTransform());
    ASSERT_EQ(copies.size(), 6u);
    // x outermost, then y, then z; cell (2, 2, 2) from the minimum corner (8, -1, -3).
    const Vector3 expected[] = {{9, 0, -2}, {9, 0, 0}, {9, 0, 2}, {11, 0, -2}, {11, 0, 0}, {11, 0, 2}};
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_TRUE(Near(copies[i]->GetTransform().Position(), expected[i])) << i;
        // The parent is already scaled by 2, so a local scale of 2 would show here as 4.
        EXPECT_TRUE(Near(copies[i]->GetTransform().LossyScale(), {2, 2, 2})) << i;
        EXPECT_EQ(copies[i]->GetTransform().Parent(), &parent.GetTransform());
    }
    EXPECT_EQ(parent.GetTransform().ChildCount(), 6u);

    const auto probes = ParentExtensions::FillWithObject<FillProbe>({1, 1, 1}, cell, {0, 0, 0}, {1, 1, 2}, nullptr);
    ASSERT_EQ(probes.size(), 2u);
    // Two cells along z in a box of depth 1 are 0.5 deep: from -0.5, their centres are -0.25 and
    // 0.25.
    EXPECT_TRUE(Near(probes[1]->GetTransform().Position(), {0, 0, 0.25f}));

    // A zero count on one axis leaves no cells, though x and z ask for three each.
    EXPECT_TRUE(ParentExtensions::FillWithObject({1, 1, 1}, cell, {0, 0, 0}, {3, 0, 3}, nullptr).empty());
    LogCapture log;
    EXPECT_TRUE(
        ParentExtensions::FillWithObject({1, 1, 1}, nlohmann::json("not an object"), {0, 0, 0}, {1, 1, 1}, nullptr)
            .empty());
    EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
}
