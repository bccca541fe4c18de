/*
 * Covers the life of scene objects and their components: when hooks run, when destruction takes
 * effect, how references, routines and child transforms follow, and what survives a scene change.
 * Each test makes a runtime first, because GameObject::Create takes no scene and uses the current
 * runtime's. Frames are then stepped by hand, so the checks between them can tell what happens at
 * once from what waits for a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace Engine;

namespace {
// Records every lifecycle hook it receives, in order, into a shared journal.
class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>& journal, std::string tag = "r")
        : _journal(journal), _tag(std::move(tag)) {}
    int Updates = 0;

protected:
    void OnCreate() override { _journal.push_back(_tag + ":create"); }
    void OnEnable() override { _journal.push_back(_tag + ":enable"); }
    void OnStart() override { _journal.push_back(_tag + ":start"); }
    // Counted rather than written to the journal, so the expected hook lists do not depend on how
    // many frames a test runs.
    void OnUpdate() override { ++Updates; }
    void OnDisable() override { _journal.push_back(_tag + ":disable"); }
    void OnDestroy() override { _journal.push_back(_tag + ":destroy"); }

private:
    std::vector<std::string>& _journal;
    std::string _tag;
};

class Other : public Component {};

// Never ends by itself, so something outside must stop it. The coroutine keeps the counter by
// reference, which means the variable has to live at least as long as the routine takes steps.
Routine Forever(int& steps) {
    for (;;) {
        ++steps;
        co_yield Wait::NextFrame();
    }
}
}  // namespace

TEST(Scene, LifecycleOrderOnActiveObject) {
    std::vector<std::string> journal;  // outlives the runtime, whose teardown still calls hooks
    Runtime runtime;
    auto& object = GameObject::Create("a");
    auto& recorder = object.AddComponent<Recorder>(journal);
    // Create and enable run inside AddComponent, while start waits for the first frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable"}));
    runtime.Frame(1.0f / 60);
    runtime.Frame(1.0f / 60);
    EXPECT_EQ(journal.back(), "r:start");
    EXPECT_EQ(recorder.Updates, 2);

    recorder.SetEnabled(false);
    runtime.Frame(1.0f / 60);
    EXPECT_EQ(recorder.Updates, 2);
    GameObject::Destroy(&object);
    EXPECT_TRUE(object.IsAlive()) << "destroy takes effect at the end of the frame";
    runtime.Frame(1.0f / 60);
    // The component was already disabled when its object was destroyed, so the teardown adds
    // destroy but no second disable.
    EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:disable", "r:destroy"}));
}

TEST(Scene, InactiveObjectDefersCreationUntilFirstActivation) {
    std::vector<std::string> journal;  // outlives the runtime, whose teardown still calls hooks
    Runtime runtime;
    auto& parent = GameObject::Create("parent");
    parent.SetActive(false);
    auto& child = GameObject::Create("child", &parent.GetTransform());
    EXPECT_FALSE(child.ActiveInHierarchy());
    auto& recorder = child.AddComponent<Recorder>(journal);
    runtime.Frame(1.0f / 60);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(recorder.Updates, 0);
    parent.SetActive(true);
    // No frame has run since the parent became active: the delayed create and enable of the child
    // happen within SetActive itself.
    EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable"}));
    runtime.Frame(1.0f / 60);
    EXPECT_EQ(journal.back(), "r:start");
    EXPECT_EQ(recorder.Updates, 1);
}

TEST(Scene, ReferencesReadNoneOnceDestroyed) {
    Runtime runtime;
    auto& object = GameObject::Create("a");
    auto& child = GameObject::Create("b", &object.GetTransform());
    Ref<GameObject> ref(&object);
    Ref<Other> compRef(&child.AddComponent<Other>());
    GameObject::DestroyImmediate(&object);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef) << "children die with their parent";
    // The count drops at once, before any frame, unlike with the delayed Destroy used elsewhere in
    // these tests.
    EXPECT_EQ(runtime.GetScene().ObjectCount(), 0u);
    runtime.Frame(1.0f / 60);  // releases the memory; the refs stay none
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST(Scene, DelayedDestroyFollowsGameTime) {
    Runtime runtime;
    Ref<GameObject> ref(&GameObject::Create("a"));
    GameObject::Destroy(ref.Get(), 0.5f);
    Time::SetTimeScale(0.5f);
    runtime.RunFrames(55, 1.0f / 60);  // ~0.46 s of game time
    EXPECT_TRUE(ref);
    // 65 frames at half speed are about 0.54 s of game time, just past the delay. Measured in
    // unscaled time the object would have gone after 30 frames, long before the check above.
    runtime.RunFrames(10, 1.0f / 60);
    EXPECT_FALSE(ref);
}

TEST(Scene, DeactivatingOrDestroyingStopsHostedRoutinesButDisablingDoesNot) {
    Runtime runtime;
    auto& object = GameObject::Create("host");
    auto& host = object.AddComponent<Other>();
    int steps = 0;
    host.StartRoutine(Forever(steps));
    runtime.RunFrames(3);
    // One step more than there were frames: the extra one is the first run up to co_yield, and
    // each frame then adds one.
    EXPECT_EQ(steps, 4);
    host.SetEnabled(false);
    runtime.RunFrames(1);
    EXPECT_EQ(steps, 5) << "a disabled component keeps its routines";
    object.SetActive(false);
    runtime.RunFrames(3);
    EXPECT_EQ(steps, 5);
    // Nothing is left running, so the routine has ended and is not merely paused until the object
    // becomes active again.
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
}

TEST(Scene, ReparentKeepsWorldPositionAndOrdersChildren) {
    Runtime runtime;
    auto& a = GameObject::Create("a");
    a.GetTransform().SetPosition({1, 2, 3});
    a.GetTransform().SetLocalScale({2, 2, 2});
    a.GetTransform().SetRotation(EulerDegrees({0, 90, 0}));
    auto& b = GameObject::Create("b");
    b.GetTransform().SetPosition({5, 0, 0});
    b.GetTransform().SetParent(&a.GetTransform());
    EXPECT_NEAR(glm::distance(b.GetTransform().Position(), Vector3(5, 0, 0)), 0.0f, 1e-5f);
    // The parent is scaled by 2, so the local scale of b has to become 0.5 to keep its world scale
    // at 1.
    EXPECT_NEAR(b.GetTransform().LossyScale().x, 1.0f, 1e-5f);
    auto& c = GameObject::Create("c", &a.GetTransform());
    // c was added after b, so it only comes first because of this call.
    c.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(a.GetTransform().GetChild(0), &c.GetTransform());
    EXPECT_EQ(a.GetTransform().Find("b"), &b.GetTransform());
    b.GetTransform().SetParent(nullptr, false);
    // The roots are a and the detached b; c still hangs under a.
    EXPECT_EQ(runtime.GetScene().RootTransforms().size(), 2u);
}

TEST(Scene, FindFirstSkipsInactiveAndSceneChangeKeepsMarkedRoots) {
    Runtime runtime;
    // Made first on purpose: a search that did not skip inactive objects would return this one's
    // component.
    auto& hidden = GameObject::Create("hidden");
    hidden.AddComponent<Other>();
    hidden.SetActive(false);
    auto& kept = GameObject::Create("kept");
    auto& keptOther = kept.AddComponent<Other>();
    kept.KeepAcrossSceneChanges();
    GameObject::Create("plain").AddComponent<Other>();
    EXPECT_EQ(runtime.GetScene().FindFirst<Other>(), &keptOther);
    runtime.GetScene().ChangeScene();
    // Both unmarked objects are gone, the inactive one included.
    EXPECT_EQ(runtime.GetScene().ObjectCount(), 1u);
    EXPECT_NE(runtime.GetScene().FindRoot("kept"), nullptr);
}

TEST(Scene, ComponentAddedDuringUpdateStartsNextFrame) {
    std::vector<std::string> journal;  // outlives the runtime, whose teardown still calls hooks
    Runtime runtime;
    struct Spawner : Component {
        // Has no initial value, so the test must set it before the first frame calls OnUpdate.
        std::vector<std::string>* Journal;
        Recorder* Spawned = nullptr;
        void OnUpdate() override {
            // Adds a component to the very object being updated, and the check limits it to the
            // first update.
            if (!Spawned) Spawned = &GetGameObject().AddComponent<Recorder>(*Journal, "s");
        }
    };
    auto& spawner = GameObject::Create("s").AddComponent<Spawner>();
    spawner.Journal = &journal;
    runtime.Frame(1.0f / 60);
    ASSERT_NE(spawner.Spawned, nullptr);
    // The new component was created and enabled in the middle of the frame, but its start and
    // first update wait for the next one.
    EXPECT_EQ(spawner.Spawned->Updates, 0);
    runtime.Frame(1.0f / 60);
    EXPECT_EQ(spawner.Spawned->Updates, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"s:create", "s:enable", "s:start"}));
}
