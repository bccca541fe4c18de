/*
 * Checks searching a scene by tag or component type, and destroying components by type. Searches
 * include inactive objects and derived component classes. Destruction is only requested by the
 * helpers and takes effect when the runtime finishes a frame, so the tests step a frame before
 * checking what is gone.
 */
#include "extensions/SceneObjectExtensions.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"

using Game::Scripts::Extensions::SceneObjectExtensions;
using namespace Engine;

namespace {
class Marker : public Component {};
// Derived from Marker so that exact-type matching and matching through a base class give different
// results.
class SpecialMarker : public Marker {};
class Other : public Component {};
}  // namespace

TEST(SceneObjectExtensions, FindsTaggedObjectsAndComponentsIncludingInactiveOnes) {
    Runtime runtime;
    auto& root = GameObject::Create("root");
    root.SetTag("Enemy");
    auto& hidden = GameObject::Create("hidden", &root.GetTransform());
    hidden.SetTag("Enemy");
    // Deactivating this object also makes its child deep inactive in the hierarchy; both must
    // still be found.
    hidden.SetActive(false);
    auto& plain = GameObject::Create("plain", &root.GetTransform());
    auto& deep = GameObject::Create("deep", &hidden.GetTransform());
    deep.SetTag("Enemy");
    auto& second = GameObject::Create("second");
    second.SetTag("Enemy");

    // The starting object itself is searched along with its descendants, while second lies outside
    // this tree.
    EXPECT_EQ(SceneObjectExtensions::FindObjectsWithTag("Enemy", root),
              (std::vector<GameObject*>{&root, &hidden, &deep}));
    EXPECT_EQ(SceneObjectExtensions::FindObjectsWithTag("Enemy", plain), std::vector<GameObject*>{});
    // Without a starting object the search covers both root trees.
    EXPECT_EQ(SceneObjectExtensions::FindObjectsWithTag("Enemy"),
              (std::vector<GameObject*>{&root, &hidden, &deep, &second}));

    Marker& m1 = deep.AddComponent<Marker>();
    Marker& m2 = second.AddComponent<SpecialMarker>();
    plain.AddComponent<Other>();
    EXPECT_EQ(SceneObjectExtensions::FindObjectsOfTypeAll<Marker>(), (std::vector<Marker*>{&m1, &m2}));
}

TEST(SceneObjectExtensions, DestroyComponentsByType) {
    Runtime runtime;
    auto& object = GameObject::Create("object");
    // These references turn false once their component is destroyed, so they can be tested after
    // the frame; a raw pointer would dangle.
    Ref<Marker> marker(&object.AddComponent<Marker>());
    Ref<SpecialMarker> special(&object.AddComponent<SpecialMarker>());
    Ref<Other> other(&object.AddComponent<Other>());

    EXPECT_FALSE(SceneObjectExtensions::DestroyComponent(object, typeid(Component)));  // exact class only
    EXPECT_TRUE(SceneObjectExtensions::DestroyComponent(object, typeid(SpecialMarker)));
    runtime.Frame(1.0f / 60);
    // SpecialMarker was requested, so the plain Marker on the same object must survive.
    EXPECT_TRUE(marker);
    EXPECT_FALSE(special);

    // The only SpecialMarker is already gone, so there is nothing left to destroy.
    EXPECT_FALSE(SceneObjectExtensions::DestroyComponent<SpecialMarker>(object));
    const std::type_index types[] = {typeid(Marker), typeid(Other)};
    SceneObjectExtensions::DestroyComponents(object, types);
    // An empty type list is accepted and requests nothing.
    SceneObjectExtensions::DestroyComponents(object, {});
    EXPECT_TRUE(marker) << "destruction waits for the end of the frame";
    runtime.Frame(1.0f / 60);
    EXPECT_FALSE(marker);
    EXPECT_FALSE(other);
    EXPECT_TRUE(object.Components().empty());

    // The object now holds only a SpecialMarker, so the template call can succeed only by matching
    // through the base class.
    Ref<Marker> again(&object.AddComponent<SpecialMarker>());
    EXPECT_TRUE(SceneObjectExtensions::DestroyComponent<Marker>(object));  // derived classes count here
    runtime.Frame(1.0f / 60);
    EXPECT_FALSE(again);
}
