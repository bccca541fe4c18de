/*
 * Runs several runtimes side by side in one process and checks that none sees another's time,
 * input, layers, clocks, physics, component types, draw lists or service state. Probe components
 * record, from inside a frame, what the static facades return, and the tests compare those records
 * afterwards. The tests lean on one rule: during a frame or its own teardown a runtime is the
 * current one, and otherwise the newest living runtime is. Creation order therefore matters, and
 * runtimes that must end early are held by unique_ptr so that a test can reset them.
 */
#include "engine/core/EngineContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/debugdraw/DebugDraw.h"
#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"

using namespace Engine;

namespace {

// What a component sees of the engine-wide state through the static facades.
struct Seen {
    uint64_t Frame = 0;
    float TimeScale = 0.0f;
    bool PointerDown = false;
    // Empty when the runtime that was current had no layer of this name.
    std::optional<int> Weapon;
    float RootScale = 0.0f;
    size_t Shapes = 0;
};

class Probe : public Component {
public:
    Seen LastUpdate;
    // Belongs to the test and must outlive the component, which writes through it during teardown.
    // Null skips the record.
    std::optional<int>* WeaponAtDestroy = nullptr;

protected:
    void OnUpdate() override {
        // Drawn before the snapshot, so that the shape count taken below includes this line.
        DebugDraw::Line({0, 0, 0}, {1, 0, 0});
        // Filled by position, so the order must follow the fields of Seen.
        LastUpdate = {Time::FrameCount(),
                      Time::TimeScale(),
                      Input::GetMouseButtonDown(),
                      Layers::IndexOf("Weapon"),
                      Clock::RootClock().TimeScale(),
                      DebugDraw::Shapes().size()};
    }
    void OnDestroy() override {
        if (WeaponAtDestroy) *WeaponAtDestroy = Layers::IndexOf("Weapon");
    }
};

}  // namespace

TEST(RuntimeContext, TwoRuntimesKeepTimeInputLayersClocksAndDebugDrawApart) {
    std::optional<int> weaponAtDestroy;
    auto first = std::make_unique<Runtime>();
    InputSystem firstInput;
    first->AddSystem(firstInput);
    EngineContext& a = first->Context();
    // Each value set on the first runtime differs from the default the second should still show,
    // such as 0.5 against 1.0, so a leak in either direction changes a result.
    a.Time.SetTimeScale(0.5f);
    a.Layers.Register("Weapon");
    a.Services.Get<Clock::ClockRegistry>().Root().SetLocalTimeScale(0.25f);
    // Queued ahead of the frame; the probe sees the press when the first runtime's frame runs.
    Input::Of(*first).QueuePointerDown({10, 10});
    auto& probeA = first->GetScene().CreateObject("ProbeA").AddComponent<Probe>();
    probeA.WeaponAtDestroy = &weaponAtDestroy;

    Runtime second;  // the newest: current outside any frame
    InputSystem secondInput;
    second.AddSystem(secondInput);
    auto& probeB = second.GetScene().CreateObject("ProbeB").AddComponent<Probe>();
    EXPECT_EQ(&Runtime::Current(), &second);

    // The second runtime is the newest, yet the first must be current while its own frame runs.
    // The uneven number of frames, one against two, keeps the frame counts apart.
    first->Frame(0.1f);
    second.Frame(0.1f);
    second.Frame(0.1f);

    const Seen& seenA = probeA.LastUpdate;
    EXPECT_EQ(seenA.Frame, 1u);
    EXPECT_FLOAT_EQ(seenA.TimeScale, 0.5f);
    EXPECT_TRUE(seenA.PointerDown);
    // The first name registered in this runtime is expected at index 8.
    EXPECT_EQ(seenA.Weapon, 8);
    EXPECT_FLOAT_EQ(seenA.RootScale, 0.25f);
    EXPECT_EQ(seenA.Shapes, 1u);
    // 0.1 s at time scale 0.5 gives 0.05 s. The root clock's own scale of 0.25 does not enter into
    // it.
    EXPECT_NEAR(a.Time.GameTime(), 0.05, 1e-6);

    const Seen& seenB = probeB.LastUpdate;
    EXPECT_EQ(seenB.Frame, 2u);
    EXPECT_FLOAT_EQ(seenB.TimeScale, 1.0f);
    EXPECT_FALSE(seenB.PointerDown) << "the first runtime's press must not reach the second";
    EXPECT_EQ(seenB.Weapon, std::nullopt);
    EXPECT_FLOAT_EQ(seenB.RootScale, 1.0f);
    // Two frames drew one line each, so a count of 1 also shows that the first frame's line was
    // gone by the second.
    EXPECT_EQ(seenB.Shapes, 1u) << "only its own line of this frame";
    // Two frames of 0.1 s at scale 1.0 make 0.2 s.
    EXPECT_NEAR(second.Context().Time.GameTime(), 0.2, 1e-6);
    EXPECT_EQ(Time::FrameCount(), 2u) << "outside a frame the facades read the newest runtime";

    // The older runtime goes first: its components' teardown still sees its own state.
    first.reset();
    // OnDestroy wrote this during the reset. The second runtime has no such layer, so 8 can only
    // come from the first runtime's state.
    EXPECT_EQ(weaponAtDestroy, 8);
    // The input system is a local that outlives its runtime, so its link back must be cleared when
    // the runtime goes.
    EXPECT_EQ(firstInput.OwningRuntime(), nullptr);
    EXPECT_EQ(&Runtime::Current(), &second);
}

TEST(RuntimeContext, EachRuntimesComponentsUseItsOwnPhysicsAndSystemsMayOutliveTheirRuntime) {
    auto first = std::make_unique<Runtime>();
    // A physics system joins the runtime passed to its constructor; no AddSystem call is needed.
    PhysicsSystem firstPhysics{*first};
    Runtime second;
    PhysicsSystem secondPhysics{second};

    GameObject& boxA = first->GetScene().CreateObject("BoxA");
    boxA.AddComponent<BoxCollider>();
    GameObject& boxB = second.GetScene().CreateObject("BoxB");
    // Ten units along x keep this box clear of a ray cast down at x = 0, so a hit or a miss tells
    // which runtime's system answered.
    boxB.GetTransform().SetPosition({10, 0, 0});
    boxB.AddComponent<BoxCollider>();
    EXPECT_EQ(firstPhysics.ColliderCount(), 1u);
    EXPECT_EQ(secondPhysics.ColliderCount(), 1u);
    first->Frame(1.0f / 60.0f);
    second.Frame(1.0f / 60.0f);

    const Vector3 down{0, -1, 0};
    EXPECT_TRUE(firstPhysics.Raycast({0, 5, 0}, down, 10.0f).has_value());
    EXPECT_FALSE(secondPhysics.Raycast({0, 5, 0}, down, 10.0f).has_value());
    // The forwarders use the current runtime's system (the newest one, outside frames).
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, down, 10.0f).has_value());
    // Only the second runtime has a box at x = 10, so a hit here shows which system the forwarder
    // used.
    EXPECT_TRUE(Physics::Raycast({10, 5, 0}, down, 10.0f).has_value());

    {
        auto third = std::make_unique<Runtime>();
        // Declared after the runtime, this would normally be destroyed first; the explicit reset
        // below turns that order round.
        TweenSystem tweens{*third};
        third.reset();  // the tween system goes after its runtime without touching it
        EXPECT_EQ(tweens.OwningRuntime(), nullptr);
    }

    first.reset();  // its scene leaves the system; the system stays usable and empty
    // The box and its collider ended with the scene, so boxA must not be used from here on.
    EXPECT_EQ(firstPhysics.ColliderCount(), 0u);
    EXPECT_EQ(firstPhysics.OwningRuntime(), nullptr);
    EXPECT_EQ(secondPhysics.ColliderCount(), 1u);
}

TEST(RuntimeContext, TemplatesUseTheComponentTypesOfTheRuntimeTheyAreBuiltIn) {
    Runtime first;
    // Must stand between the two runtimes: the first is still the newest here and takes the
    // registration. Below the second one, the type would land there and both outcomes would swap.
    ComponentRegistry::Current().Register<Probe>("RuntimeContextTest.Probe");
    Runtime second;
    // The extra pair of braces makes "components" an array holding one object instead of the
    // object itself.
    const nlohmann::json description = {{"name", "Thing"}, {"components", {{{"type", "RuntimeContextTest.Probe"}}}}};

    LogCapture log;  // takes the refused template's problem
    std::string error;
    // With no parent, the object is built in the current runtime, the second, which does not know
    // the type.
    EXPECT_EQ(InstantiateTemplate(description, nullptr, "Thing", &error), nullptr) << "built in the second runtime";
    EXPECT_NE(error.find("unknown component type \"RuntimeContextTest.Probe\""), std::string::npos) << error;

    // Under a parent of the first runtime's scene the object joins that scene and its types.
    GameObject& holder = first.GetScene().CreateObject("Holder");
    // The parent decides here, although the second runtime is still the current one.
    GameObject* built = InstantiateTemplate(description, &holder.GetTransform(), "Thing", &error);
    ASSERT_NE(built, nullptr) << error;
    EXPECT_EQ(&built->OwningScene(), &first.GetScene());
    EXPECT_NE(built->GetComponent<Probe>(), nullptr);
}

namespace {

// What a frame of its runtime draws from: the main camera and the renderers and canvases it sees.
class DrawProbe : public Component {
public:
    Camera* MainCamera = nullptr;
    std::vector<RendererComponent*> Renderers;
    std::vector<UI::Canvas*> Canvases;

protected:
    void OnUpdate() override {
        MainCamera = Camera::Main();
        // Copied into the member so that the test can compare the list after the frame has ended.
        const auto renderers = RendererComponent::ActiveRenderers();
        Renderers.assign(renderers.begin(), renderers.end());
        // Takes the runtime as an argument, unlike the two calls above, which go by the current
        // one.
        UI::Canvas::Ordered(GetRuntime(), Canvases);
    }
};

}  // namespace

TEST(RuntimeContext, EachRuntimeDrawsOnlyItsOwnCamerasRenderersAndCanvases) {
    auto first = std::make_unique<Runtime>();
    Scene& sceneA = first->GetScene();
    Camera& cameraA = sceneA.CreateObject("CameraA").AddComponent<Camera>();
    RendererComponent& rendererA = sceneA.CreateObject("MeshA").AddComponent<MeshRenderer>();
    UI::Canvas& canvasA = sceneA.CreateObject("CanvasA").AddComponent<UI::Canvas>();
    auto& probeA = sceneA.CreateObject("ProbeA").AddComponent<DrawProbe>();

    Runtime second;  // made later: current outside frames
    Scene& sceneB = second.GetScene();
    Camera& cameraB = sceneB.CreateObject("CameraB").AddComponent<Camera>();
    RendererComponent& rendererB = sceneB.CreateObject("MeshB").AddComponent<MeshRenderer>();
    UI::Canvas& canvasB = sceneB.CreateObject("CanvasB").AddComponent<UI::Canvas>();
    auto& probeB = sceneB.CreateObject("ProbeB").AddComponent<DrawProbe>();

    first->Frame(0.1f);
    second.Frame(0.1f);
    EXPECT_EQ(probeA.MainCamera, &cameraA);
    // Comparing whole vectors of pointers checks identity and count together: a renderer of the
    // other runtime would show up as an extra element.
    EXPECT_EQ(probeA.Renderers, std::vector<RendererComponent*>{&rendererA});
    EXPECT_EQ(probeA.Canvases, std::vector<UI::Canvas*>{&canvasA});
    EXPECT_EQ(probeB.MainCamera, &cameraB) << "the first runtime's camera was made earlier but is not this one's";
    EXPECT_EQ(probeB.Renderers, std::vector<RendererComponent*>{&rendererB});
    EXPECT_EQ(probeB.Canvases, std::vector<UI::Canvas*>{&canvasB});
    // Naming the runtime gives its list outside a frame too, where the second runtime is current.
    EXPECT_EQ(RendererComponent::ActiveRenderers(*first).size(), 1u);

    // The first runtime goes with its lists; the second's stay as they were.
    first.reset();
    // Another frame refills the probe's members, so the checks below read lists gathered after the
    // first runtime ended.
    second.Frame(0.1f);
    EXPECT_EQ(probeB.MainCamera, &cameraB);
    EXPECT_EQ(probeB.Renderers, std::vector<RendererComponent*>{&rendererB});
    EXPECT_EQ(probeB.Canvases, std::vector<UI::Canvas*>{&canvasB});
}

namespace {

// A service state that records when it goes and what it still saw of an earlier one.
struct EarlierState {
    int Value = 0;
    // Set only on the state under test. The copy made in the inner runtime leaves it null and so
    // records nothing when it goes.
    std::vector<std::string>* Gone = nullptr;
    ~EarlierState() {
        if (Gone) Gone->push_back("earlier");
    }
};
// Made after EarlierState in the test, so it must go first and still find that state alive.
struct LaterState {
    std::vector<std::string>* Gone = nullptr;
    ~LaterState() {
        if (!Gone) return;
        // Find does not create, so an earlier state that had already gone would be reported as
        // "nothing".
        EarlierState* earlier = Runtime::Current().Context().Services.Find<EarlierState>();
        Gone->push_back("later saw " + (earlier ? std::to_string(earlier->Value) : std::string("nothing")));
    }
};

}  // namespace

TEST(RuntimeContext, ServiceStateIsPerRuntimeFreshAndGoesInReverseOrder) {
    std::vector<std::string> gone;
    {
        Runtime first;
        ServiceSlots& slots = first.Context().Services;
        EXPECT_EQ(slots.Find<EarlierState>(), nullptr);
        // The first Get creates the state and the later ones return the same object. The order of
        // these first calls, EarlierState and then LaterState, fixes the order of destruction
        // checked at the end.
        slots.Get<EarlierState>().Value = 7;
        slots.Get<EarlierState>().Gone = &gone;
        slots.Get<LaterState>().Gone = &gone;
        EXPECT_EQ(&slots.Get<EarlierState>(), slots.Find<EarlierState>());
        {
            Runtime second;
            EXPECT_EQ(second.Context().Services.Find<EarlierState>(), nullptr);
            // Get creates a separate state here with the default 0, not the outer runtime's 7.
            EXPECT_EQ(second.Context().Services.Get<EarlierState>().Value, 0);
        }
        EXPECT_EQ(first.Context().Services.Get<EarlierState>().Value, 7);
    }
    // Destruction runs backwards: LaterState goes first and reads 7, then EarlierState records
    // itself.
    EXPECT_EQ(gone, (std::vector<std::string>{"later saw 7", "earlier"}));
}
