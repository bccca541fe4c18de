/*
 * Runs fighters built from the real rig and controller assets through a Runtime with an
 * AnimationSystem, and checks what reaches the bone objects, the clip event subscribers and the
 * log. A test sets a trigger or a bool, steps whole frames, and then compares bones, state names
 * and event counts. One frame is 1/64 s of game time, so an attack clip of one second ends on an
 * exactly known frame. The later tests build the animator from JSON templates instead and compare
 * the error texts for bad fields and for clip events without a handler. Root clock and engine time
 * scale are shared state, which a test that changes them must put back.
 */
#include "engine/anim/AnimatorComponent.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ClipEventHandler.h"
#include "engine/anim/Rig.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/clock/GlobalClock.h"
#include "engine/clock/TimelineComponent.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace Engine;

namespace {
// A power of two, so clip times add up exactly and frame counts are exact.
constexpr float FrameDelta = 1.0f / 64.0f;
// One second of clip time at normal speed, from 1 / FrameDelta. The attack clips last that long,
// so it is also the number of frames from trigger to finished event.
constexpr int FramesPerClipSecond = 64;
constexpr const char* AttackFinished = "AttackAnimationFinishedEvent";
// The game's fighter content, which these tests animate.
constexpr const char* FighterController = "Animations/Fighter.controller.json";
std::shared_ptr<const Anim::Rig> FighterRig() { return Anim::Rig::Asset("Animations/Fighter.rig.json"); }

// The angle of the rotation that leads from a to b, independent of its axis. Both products are
// normalised because a quaternion's angle is only defined for unit length.
float AngleDegrees(const Quaternion& a, const Quaternion& b) {
    return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

// The bone objects of the fighter rig as template children: each bone under its parent, at its
// rest position (the rig's rest rotations are all the identity).
nlohmann::json RigBoneChildren(int parent = -1) {
    // Each call scans the whole rig for the bones whose parent is the given index, then recurses
    // with each bone's own index. The default of -1 picks the bones without a parent; a bone
    // without children ends the recursion with an empty array.
    nlohmann::json children = nlohmann::json::array();
    const auto bones = FighterRig()->Bones();
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].Parent != parent) continue;
        // Only positions go into the template, so a rig with a turned rest pose would be built
        // wrongly; this check makes such a rig show up.
        EXPECT_EQ(bones[i].Rest.Rotation, IdentityRotation()) << bones[i].Name;
        const Vector3 p = bones[i].Rest.Position;
        children.push_back({{"name", bones[i].Name},
                            {"position", {p.x, p.y, p.z}},
                            {"children", RigBoneChildren(static_cast<int>(i))}});
    }
    return children;
}

// Components that handle the fighter clips' events (the game's fighters have one), or only the
// attacks' event.
constexpr std::array<std::string_view, 2> FighterClipEvents = {AttackFinished, "ParryAnimationFinishedEvent"};
// The returned span points into a constexpr array at namespace scope, so it stays valid after the
// call.
struct FighterEventsListener : Component, ClipEventHandler {
    std::span<const std::string_view> HandledClipEvents() const override { return FighterClipEvents; }
};
struct AttackEventListener : Component, ClipEventHandler {
    std::span<const std::string_view> HandledClipEvents() const override {
        // Takes the first name only, so AttackFinished has to stay at the front of
        // FighterClipEvents.
        return std::span(FighterClipEvents).first(1);
    }
};

class AnimatorComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Repeated for each test, because gtest builds a new fixture, and with it a new Runtime,
        // every time.
        RegisterAnimationComponents();
        runtime.AddSystem(animation);
    }

    // A fighter root with the rig template below it and the fighter controller loaded.
    AnimatorComponent& MakeFighter(const std::string& name = "Fighter", Transform* parent = nullptr) {
        GameObject& fighter = GameObject::Create(name, parent);
        // A template has a single root object, so this extra "Bones" object holds the rig's top
        // bones. It is no bone of the rig itself.
        const nlohmann::json bones = {{"name", "Bones"}, {"children", RigBoneChildren()}};
        EXPECT_NE(InstantiateTemplate(bones, &fighter.GetTransform(), "FighterBones"), nullptr);
        auto& animator = fighter.AddComponent<AnimatorComponent>();
        EXPECT_TRUE(animator.Load(FighterController, FighterRig()));
        return animator;
    }
    static Transform& Bone(const Component& animator, std::string_view name) {
        // The bones lie at least two levels below the fighter, under "Bones", so the lookup has to
        // reach further than direct children.
        Transform* bone = animator.GetTransform().Find(name);
        EXPECT_NE(bone, nullptr) << name;
        return *bone;
    }

    // Animation advances on the fixed step: one step per frame keeps the frame counts exact.
    Runtime runtime{RuntimeSettings{FrameDelta}};
    AnimationSystem animation;
};
}  // namespace

TEST_F(AnimatorComponentTest, TriggersDriveTheBoneObjectsLocalTransforms) {
    AnimatorComponent& animator = MakeFighter();
    Transform& hips = Bone(animator, "Hips");
    Transform& armR = Bone(animator, "ArmR");
    Transform& handR = Bone(animator, "HandR");
    // Set before any frame runs, so the check at the end of the test would notice if animation
    // ever wrote the scale.
    hips.SetLocalScale(Vector3(2.0f));

    // Lets the animator bind its bones and settle in Idle, so the values read below are a true
    // starting pose for the comparisons.
    runtime.RunFrames(8, FrameDelta);
    EXPECT_EQ(animator.BoundBoneCount(), FighterRig()->BoneCount());
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    const Vector3 hipsIdle = hips.LocalPosition();
    const Quaternion armIdle = armR.LocalRotation();
    const Vector3 handIdle = handR.Position();

    animator.SetTrigger("HitLeft");
    runtime.RunFrames(35, FrameDelta);  // 0.55 s: the end of the strike, hips lunged 0.65 m
    EXPECT_EQ(animator.CurrentStateName(), "HitLeft");
    // The limits here are set well below the expected movement, for instance 0.5 against a lunge
    // of about 0.65, so small changes to the clip do not break the test.
    EXPECT_GT(hips.LocalPosition().z - hipsIdle.z, 0.5f);
    EXPECT_GT(AngleDegrees(armIdle, armR.LocalRotation()), 30.0f);
    EXPECT_GT(glm::distance(handIdle, handR.Position()), 0.3f);  // the sword hand really moves in the world

    // Every bone object carries the animator's pose exactly; scale is left alone.
    const Anim::Pose& pose = animator.Raw()->CurrentPose();
    // Pose entries are in the rig's bone order, so one index serves both; the objects are looked
    // up by name.
    const auto bones = FighterRig()->Bones();
    for (size_t i = 0; i < bones.size(); ++i) {
        SCOPED_TRACE(bones[i].Name);
        const Transform& bone = Bone(animator, bones[i].Name);
        EXPECT_LT(glm::distance(bone.LocalPosition(), pose[i].Position), 1e-6f);
        // Looser than the position limit, because an angle near zero computed from a quaternion
        // magnifies rounding errors.
        EXPECT_LT(AngleDegrees(bone.LocalRotation(), pose[i].Rotation), 1e-2f);
    }
    EXPECT_EQ(hips.LocalScale(), Vector3(2.0f));
}

TEST_F(AnimatorComponentTest, AttackFinishesAfterFrameDeltaTimesNearestTimelineScale) {
    struct Case {
        const char* Name;
        float OwnTimeline;  // < 0: no timeline on the fighter
        float ParentTimeline;  // < 0: no timeline on the fighter's parent
        float RootClock;
        float EngineTimeScale;
        int ExpectedFrames;
    };
    // Expected frames are 64 divided by the product of the scales that apply: the nearest
    // timeline's, the Root clock's and the engine's. Own timeline 0.5 with Root 0.5 gives 0.25, so
    // 256 frames. With 0.5 on the fighter and 0.25 on its parent only the 0.5 counts, giving 128,
    // and without a timeline the Root clock drops out, giving 64.
    const Case cases[] = {
        {"no timeline", -1.0f, -1.0f, 1.0f, 1.0f, FramesPerClipSecond},
        {"own timeline at 1", 1.0f, -1.0f, 1.0f, 1.0f, FramesPerClipSecond},
        {"own timeline at 0.5", 0.5f, -1.0f, 1.0f, 1.0f, 2 * FramesPerClipSecond},
        {"Root clock at 0.5", 1.0f, -1.0f, 0.5f, 1.0f, 2 * FramesPerClipSecond},
        {"own timeline and Root at 0.5", 0.5f, -1.0f, 0.5f, 1.0f, 4 * FramesPerClipSecond},
        {"timeline on an ancestor at 0.5", -1.0f, 0.5f, 1.0f, 1.0f, 2 * FramesPerClipSecond},
        {"nearest timeline wins", 0.5f, 0.25f, 1.0f, 1.0f, 2 * FramesPerClipSecond},
        {"engine time scale 0.5", 1.0f, -1.0f, 1.0f, 0.5f, 2 * FramesPerClipSecond},
        {"no timeline: the clocks do not apply", -1.0f, -1.0f, 0.5f, 1.0f, FramesPerClipSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made for every case, though only some put a timeline on it, so that destroying it at the
        // end removes the fighter below it as well.
        GameObject& level = GameObject::Create("Level");
        if (c.ParentTimeline >= 0.0f)
            level.AddComponent<Clock::TimelineComponent>().SetLocalTimeScale(c.ParentTimeline);
        AnimatorComponent& animator = MakeFighter("Fighter", &level.GetTransform());
        if (c.OwnTimeline >= 0.0f)
            animator.GetGameObject().AddComponent<Clock::TimelineComponent>().SetLocalTimeScale(c.OwnTimeline);
        // These warm frames are not counted: the trigger is set later and the frame counter starts
        // from zero.
        runtime.RunFrames(3, FrameDelta);
        // Set after loading and warm frames: the scales are read every frame, not cached.
        Clock::RootClock().SetLocalTimeScale(c.RootClock);
        Time::SetTimeScale(c.EngineTimeScale);

        int frame = 0;
        int arrivedAt = -1;
        int arrivals = 0;
        // Keeps the frame of the first arrival but counts all of them, so a repeated event shows
        // in the count without moving the measured time.
        auto arrival = animator.ClipEvent.Subscribe([&](std::string_view name) {
            if (name != AttackFinished) return;
            ++arrivals;
            if (arrivedAt < 0) arrivedAt = frame;
        });
        animator.SetTrigger("HitUp");
        // Gives up after 640 frames, well beyond the slowest case at 256, so an event that never
        // comes fails the test instead of hanging it.
        while (arrivedAt < 0 && frame < 10 * FramesPerClipSecond) {
            // Counted up before the frame runs, so an event raised during the 64th frame is
            // recorded as 64.
            ++frame;
            runtime.Frame(FrameDelta);
        }
        EXPECT_EQ(arrivedAt, c.ExpectedFrames);
        // Runs on past the end to show that the event is not raised again and that the fighter
        // returns to Idle. At the slowest rate, 0.25, these 128 frames are still half a second of
        // clip time.
        runtime.RunFrames(2 * FramesPerClipSecond, FrameDelta);
        EXPECT_EQ(arrivals, 1);
        EXPECT_EQ(animator.CurrentStateName(), "Idle");

        GameObject::DestroyImmediate(&level);
        // Both scales outlive the fighter, so without this reset they would slow the next case.
        Clock::RootClock().SetLocalTimeScale(1.0f);
        Time::SetTimeScale(1.0f);
    }
}

TEST_F(AnimatorComponentTest, StoppedAnimatorNeitherMovesBonesNorFires) {
    struct Case {
        const char* Name;
        void (*Stop)(AnimatorComponent&);
        void (*Resume)(AnimatorComponent&);
    };
    // Both ways of stopping must behave alike, so each case brings its own stop and resume and
    // shares the body of the loop. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const Case cases[] = {
        {"component disabled", [](AnimatorComponent& a) { a.SetEnabled(false); },
         [](AnimatorComponent& a) { a.SetEnabled(true); }},
        {"object deactivated", [](AnimatorComponent& a) { a.GetGameObject().SetActive(false); },
         [](AnimatorComponent& a) { a.GetGameObject().SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AnimatorComponent& animator = MakeFighter();
        int events = 0;
        auto counted = animator.ClipEvent.Subscribe([&](std::string_view) { ++events; });
        runtime.RunFrames(4, FrameDelta);

        c.Stop(animator);
        // What a ragdoll would do: the bodies now own the bones.
        Transform& armR = Bone(animator, "ArmR");
        Transform& hips = Bone(animator, "Hips");
        const Quaternion limp = EulerDegrees({0.0f, 0.0f, 90.0f});
        // Values that no running animator would leave in place, so any write to the bones during
        // the stop shows up in the comparisons below.
        armR.SetLocalRotation(limp);
        hips.SetLocalPosition({0.3f, 0.2f, 0.1f});
        const float normalizedTime = animator.NormalizedTime();
        // Set while the animator is stopped: it must have no effect yet, but must not be lost
        // either.
        animator.SetTrigger("HitLeft");
        // Twice the length of the attack, so an animator still running in secret would have raised
        // its event by the end.
        runtime.RunFrames(2 * FramesPerClipSecond, FrameDelta);
        EXPECT_LT(AngleDegrees(armR.LocalRotation(), limp), 1e-3f);
        EXPECT_EQ(hips.LocalPosition(), Vector3(0.3f, 0.2f, 0.1f));
        EXPECT_EQ(events, 0);
        EXPECT_EQ(animator.CurrentStateName(), "Idle");
        // Compared exactly on purpose, since a stopped animator's time must not advance at all.
        EXPECT_EQ(animator.NormalizedTime(), normalizedTime);

        // Running again, it plays the trigger that waited and drives the bones again.
        c.Resume(animator);
        // 64 frames are just enough for the waiting attack to play to its end, so exactly one
        // event is due. Had the stopped time counted, the event would have come early or not at
        // all.
        runtime.RunFrames(FramesPerClipSecond, FrameDelta);
        EXPECT_EQ(events, 1);
        EXPECT_GT(AngleDegrees(armR.LocalRotation(), limp), 10.0f);
        GameObject::DestroyImmediate(&animator.GetGameObject());
    }
}

// All three attacks end in the same frame, which makes the order of updates and events visible:
// the first fighter's handler looks at the third and destroys the second while the second's own
// event is still waiting.
TEST_F(AnimatorComponentTest, ClipEventsAreRaisedAfterEveryAnimatorHasUpdated) {
    AnimatorComponent& first = MakeFighter("First");
    AnimatorComponent& second = MakeFighter("Second");
    AnimatorComponent& third = MakeFighter("Third");
    // Turns false once its target is destroyed, so the test can ask about the second animator
    // without touching freed memory.
    Ref<AnimatorComponent> secondRef(&second);
    std::vector<std::string> firstNames;
    std::vector<std::string> thirdNames;
    float thirdTimeSeenByFirst = -1.0f;

    auto firstSeen = first.ClipEvent.Subscribe([&](std::string_view name) {
        firstNames.emplace_back(name);
        if (name != AttackFinished) return;
        // Raised after the whole frame's updates: the third animator (updated after this one) has
        // already reached its clip's end, not 63/64 of it.
        thirdTimeSeenByFirst = third.NormalizedTime();
        // Handlers may change animators: a new attack, and an opponent cut down at once.
        first.SetTrigger("HitRight");
        GameObject::DestroyImmediate(&second.GetGameObject());
    });
    int secondEvents = 0;
    auto secondSeen = second.ClipEvent.Subscribe([&](std::string_view) { ++secondEvents; });
    auto thirdSeen = third.ClipEvent.Subscribe([&](std::string_view name) { thirdNames.emplace_back(name); });

    first.SetTrigger("HitLeft");
    second.SetTrigger("HitLeft");
    third.SetTrigger("HitUp");
    // The last of these 64 frames is the one in which the clips end, so every handler runs inside
    // it.
    runtime.RunFrames(FramesPerClipSecond, FrameDelta);

    EXPECT_EQ(firstNames, std::vector<std::string>{AttackFinished});
    EXPECT_EQ(thirdNames, std::vector<std::string>{AttackFinished});
    EXPECT_FLOAT_EQ(thirdTimeSeenByFirst, 1.0f);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(secondEvents, 0);  // destroyed before its turn: its event is dropped

    // The trigger set inside the handler is taken up by the frames after it, so the new attack
    // needs these to become the current state.
    runtime.RunFrames(2, FrameDelta);
    EXPECT_EQ(first.CurrentStateName(), "HitRight");
}

TEST_F(AnimatorComponentTest, FailedLoadNamesTheAssetAndKeepsThePreviousAnimator) {
    GameObject& fighter = GameObject::Create("Fighter");
    auto& animator = fighter.AddComponent<AnimatorComponent>();
    {
        LogCapture log;
        // With no controller loaded both calls are ignored, but only the first is reported; the
        // single warning below names SetTrigger and not SetBool.
        animator.SetTrigger("HitLeft");
        animator.SetBool("Running", true);
        EXPECT_FALSE(animator.GetBool("Running"));
        runtime.RunFrames(3, FrameDelta);
        EXPECT_EQ(log.Texts(LogSeverity::Warning),
                  std::vector<std::string>{"Animator on \"Fighter\": SetTrigger is ignored because no controller is "
                                           "loaded. Call Load with a controller asset and a rig first."});
        EXPECT_EQ(animator.CurrentStateName(), "");
    }

    // Each entry pairs an asset with the start of the problem text. The path beginning with ".."
    // counts as missing although its end names the fighter's controller: assets are not looked up
    // outside their root.
    const struct {
        const char* Asset;
        const char* Problem;
    } failures[] = {
        {"Animations/Missing.controller.json", "is missing"},
        {"Animations/Idle.clip.json", "cannot be used"},  // a file, but no controller
        {"../assets/Animations/Fighter.controller.json", "is missing"},
        {FighterController, "needs a rig to animate"},  // no rig given
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.Asset);
        LogCapture log;
        // The problem text doubles as the mark of the case that passes no rig, so this string and
        // the one in the table must be changed together.
        const bool rigless = std::string_view(failure.Problem) == "needs a rig to animate";
        EXPECT_FALSE(animator.Load(failure.Asset, rigless ? nullptr : FighterRig()));
        // Nothing has been loaded so far, so a failed load has to leave the animator empty.
        EXPECT_EQ(animator.Raw(), nullptr);
        bool named = false;
        // One failure may log several errors, so it is enough that one of them begins with the
        // expected text.
        for (const std::string& text : log.Texts(LogSeverity::Error))
            named = named || (text.find(std::string("Animator on \"Fighter\": controller \"") + failure.Asset + "\" " +
                                        failure.Problem) == 0);
        EXPECT_TRUE(named);
    }

    LogCapture log;  // this fighter has no bone objects: its binding warns
    ASSERT_TRUE(animator.Load(FighterController, FighterRig()));
    // Kept only to compare identity: the failed load below must leave this very animator in place,
    // with its bool and its state.
    Anim::Animator* loaded = animator.Raw();
    animator.SetBool("Running", true);
    runtime.RunFrames(3, FrameDelta);
    EXPECT_FALSE(animator.Load("Animations/Missing.controller.json", FighterRig()));
    EXPECT_EQ(animator.Raw(), loaded);
    EXPECT_TRUE(animator.GetBool("Running"));
    EXPECT_EQ(animator.CurrentStateName(), "Run");
}

TEST_F(AnimatorComponentTest, MissingBonesAreReportedOnceAndTheOthersAnimated) {
    // Only two of the rig's bones get an object, nested as in the rig, so the warning has to list
    // all the others.
    GameObject& dummy = GameObject::Create("Dummy");
    GameObject& hips = GameObject::Create("Hips", &dummy.GetTransform());
    GameObject& torso = GameObject::Create("Torso", &hips.GetTransform());
    auto& animator = dummy.AddComponent<AnimatorComponent>();
    ASSERT_TRUE(animator.Load(FighterController, FighterRig()));

    // Capturing starts after Load and still catches the warning, since bones are bound when frames
    // run and not during loading.
    LogCapture log;
    animator.SetTrigger("HitLeft");
    runtime.RunFrames(35, FrameDelta);
    EXPECT_EQ(log.Texts(LogSeverity::Warning),
              std::vector<std::string>{
                  "Animator on \"Dummy\": no object below it is named Head, ArmL, ForearmL, ArmR, ForearmR, HandR, "
                  "LegL, ShinL, LegR, ShinR; those bones are not animated. Give it one object per bone of the rig "
                  "(a template of the rig's bone objects), named after the bones."});
    // Hips and Torso, the two objects made above.
    EXPECT_EQ(animator.BoundBoneCount(), 2u);
    EXPECT_GT(hips.GetTransform().LocalPosition().z, 0.5f);

    // A bone object destroyed later (a cut) is skipped, not written through.
    GameObject::DestroyImmediate(&torso);
    // 35 + 64 = 99 frames since the trigger, beyond the 64 of the attack, so the fighter is back
    // in Idle. The warning count stays at one although Torso is now gone too.
    runtime.RunFrames(FramesPerClipSecond, FrameDelta);
    EXPECT_EQ(log.Count(LogSeverity::Warning), 1u);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
}

TEST_F(AnimatorComponentTest, TemplateComponentsBuildAnAnimatedFighter) {
    // Added before the template is built, because its Timeline component refers to this clock by
    // name.
    Clock::AddGlobalClock("Fighters");
    // The template needs a component that handles the clips' events; without one the Animator's
    // clips count as problems and nothing is built.
    ComponentRegistry::Current().Register<FighterEventsListener>("FighterEventsListener");
    nlohmann::json fighter = nlohmann::json::parse(R"({
        "name": "Fighter",
        "components": [{"type": "Timeline", "clock": "Fighters", "scale": 0.5},
                       {"type": "Animator", "controller": "Animations/Fighter.controller.json",
                        "rig": "Animations/Fighter.rig.json"},
                       {"type": "FighterEventsListener"}]
    })");
    fighter["children"] = RigBoneChildren();
    LogCapture log;
    GameObject* object = InstantiateTemplate(fighter, nullptr, "TestFighter");
    ASSERT_NE(object, nullptr);
    auto* timeline = object->GetComponent<Clock::TimelineComponent>();
    auto* animator = object->GetComponent<AnimatorComponent>();
    ASSERT_NE(timeline, nullptr);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(timeline->GetTimeline().GlobalClockName(), "Fighters");
    Clock::FindGlobalClock("Fighters")->SetLocalTimeScale(0.5f);
    // The timeline's own 0.5 times the clock's 0.5. The clock was changed after the build, so the
    // scale is worked out anew and not fixed at creation.
    EXPECT_FLOAT_EQ(timeline->TimeScale(), 0.25f);
    ASSERT_TRUE(animator->IsLoaded());
    EXPECT_EQ(animator->Raw()->Controller().Name, "Fighter");

    animator->SetBool("Running", true);
    runtime.RunFrames(FramesPerClipSecond, FrameDelta);  // 0.25 s on the fighter's clock: the 0.15 s blend is over
    EXPECT_EQ(animator->BoundBoneCount(), FighterRig()->BoneCount());
    EXPECT_FALSE(animator->Raw()->IsInTransition());
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    EXPECT_TRUE(log.Entries().empty());

    // Bad fields are reported against the template, which is then not built.
    const nlohmann::json broken = nlohmann::json::parse(R"({
        "name": "Broken",
        "components": [{"type": "Timeline", "scale": -1},
                       {"type": "Animator", "controller": "Animations/None.controller.json",
                        "rig": "Animations/Fighter.rig.json"}]
    })");
    std::string problem;
    // The problem string gets a summary, the first error and a count of the rest, while the log
    // gets every error in full.
    EXPECT_EQ(InstantiateTemplate(broken, nullptr, "BrokenFighter", &problem), nullptr);
    EXPECT_EQ(problem,
              "Template \"BrokenFighter\" cannot be built: BrokenFighter: Broken/Timeline: field \"scale\" must be a "
              "number of at least 0 (1 is normal speed), got -1 (and 1 more problem(s), logged)");
    const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
    // Three log entries for two bad fields: the controller field is preceded by an error from the
    // failed load itself, which is the one "see the error above" points to.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(
        errors[0],
        "BrokenFighter: Broken/Timeline: field \"scale\" must be a number of at least 0 (1 is normal speed), got -1.");
    EXPECT_EQ(errors[2],
              "BrokenFighter: Broken/Animator: field \"controller\" must be a controller asset "
              "(*.controller.json) that loads, got "
              "\"Animations/None.controller.json\" (see the error above).");
}

TEST_F(AnimatorComponentTest, TheAnimatorTemplateComponentNeedsItsControllerAndRig) {
    const struct {
        const char* Fields;
        const char* Problem;
    } cases[] = {
        {R"("rig": "Animations/Fighter.rig.json")", "field \"controller\" is missing"},
        {R"("controller": "Animations/Fighter.controller.json")", "field \"rig\" is missing"},
        {R"("controller": "Animations/Fighter.controller.json", "rig": "Animations/None.rig.json")",
         "field \"rig\" must be a rig asset (*.rig.json) that loads, got \"Animations/None.rig.json\""},
        {R"("controller": "Animations/Fighter.controller.json", "rig": "Animations/Idle.clip.json")",
         "field \"rig\" must be a rig asset (*.rig.json) that loads, got \"Animations/Idle.clip.json\""},  // a file, but no rig
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fields);
        LogCapture log;
        // The case's fields are spliced into the Animator's JSON object, so each entry has to be a
        // list of fields without braces.
        const nlohmann::json fighter = nlohmann::json::parse(
            std::string(R"({"name": "Fighter", "components": [{"type": "Animator", )") + c.Fields + "}]}");
        std::string problem;
        EXPECT_EQ(InstantiateTemplate(fighter, nullptr, "TestFighter", &problem), nullptr);
        // A position of 0 means the text begins this way; what follows the named problem is left
        // open.
        EXPECT_EQ(problem.find("Template \"TestFighter\" cannot be built: TestFighter: Fighter/Animator: " +
                               std::string(c.Problem)),
                  0u)
            << problem;
    }
}

TEST_F(AnimatorComponentTest, ClipEventsNoComponentOfTheObjectHandlesAreProblemsOfTheirClips) {
    auto& registry = ComponentRegistry::Current();
    registry.Register<FighterEventsListener>("FighterEventsListener");
    registry.Register<AttackEventListener>("AttackEventListener");
    const std::string clips = (Resources::Root() / "Animations").string();
    // The shared part of the messages ends at the open bracket, because what follows depends on
    // the case: the names that are handled, or a note that no component handles any.
    const std::string parries = "must be the name of an event a component of \"Fighter\" handles (";
    const struct {
        const char* Listeners;
        // Kept apart from the list because a case may log more problems than it spells out: the
        // last one expects six and gives the text of the first only.
        size_t Count;  // problems logged
        std::vector<std::string> Problems;  // the first ones, in order
    } cases[] = {
        {R"({"type": "FighterEventsListener"})", 0, {}},
        // The parry clips raise ParryAnimationFinishedEvent, which nobody here acts on.
        {R"({"type": "AttackEventListener"})",
         3,
         {clips + "/ParryLeft.clip.json: events[0]: field \"name\" " + parries +
              "\"AttackAnimationFinishedEvent\"), got \"ParryAnimationFinishedEvent\"; rename the event, or give "
              "the object a component that handles it.",
          clips + "/ParryRight.clip.json: events[0]: field \"name\" " + parries +
              "\"AttackAnimationFinishedEvent\"), got \"ParryAnimationFinishedEvent\"; rename the event, or give "
              "the object a component that handles it.",
          clips + "/ParryUp.clip.json: events[0]: field \"name\" " + parries +
              "\"AttackAnimationFinishedEvent\"), got \"ParryAnimationFinishedEvent\"; rename the event, or give "
              "the object a component that handles it."}},
        // Every clip with an event: the three attacks and the three parries.
        {R"({"type": "Timeline"})",
         6,
         {clips + "/HitLeft.clip.json: events[0]: field \"name\" " + parries +
          "none of its components handles clip events), got \"AttackAnimationFinishedEvent\"; rename the "
          "event, or give the object a component that handles it."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Listeners);
        LogCapture log;
        const nlohmann::json fighter = nlohmann::json::parse(
            std::string(R"({"name": "Fighter", "components": [{"type": "Animator", "controller": )"
                        R"("Animations/Fighter.controller.json", "rig": "Animations/Fighter.rig.json"}, )") +
            c.Listeners + "]}");
        std::string problem;
        GameObject* built = InstantiateTemplate(fighter, nullptr, "TestFighter", &problem);
        const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
        // An empty list marks the case that must succeed, and the failure checks below, which read
        // the first problem, are skipped for it.
        if (c.Problems.empty()) {
            EXPECT_NE(built, nullptr) << problem;
            EXPECT_TRUE(errors.empty());
            continue;
        }
        EXPECT_EQ(built, nullptr);
        // Has to stop the test on a mismatch, since the loop below indexes the errors by position.
        ASSERT_EQ(errors.size(), c.Count) << "each problem is logged";
        for (size_t i = 0; i < c.Problems.size(); ++i) EXPECT_EQ(errors[i], c.Problems[i]);
        // Only the first 40 characters of the first problem are compared, enough to show that the
        // summary opens with it.
        EXPECT_EQ(problem.find("Template \"TestFighter\" cannot be built: " + c.Problems[0].substr(0, 40)), 0u)
            << problem;
    }
}
