/*
 * Checks an animation state machine and the JSON loaders that feed it, first with small hand-built
 * controllers, then with malformed files, then with the fighter assets themselves. The usual path
 * is a controller plus a rig into Animator::Create, parameters or triggers set from outside, then
 * Update with a time step, after which the state name, the pose and the fired events are read
 * back. The expectations lean on the order inside one Update: a transition is chosen from the time
 * reached so far, at most one is taken, and the step is then spent in the state that results. Log
 * output is checked through LogCapture objects, which are created before the call whose messages
 * they should hold.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/helpers/SanitizerAllocations.h"

#include "engine/anim/AnimationLoader.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Rig.h"
#include "engine/clock/GlobalClock.h"
#include "engine/clock/Timeline.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace Engine;
using namespace Engine::Anim;

namespace {
const std::filesystem::path AnimationsDir = std::filesystem::path(PARRY_ASSETS_DIR) / "Animations";

// The fighter skeleton of the assets folder, which its clips animate.
std::shared_ptr<const Rig> FighterRig() {
    // The static local loads the rig on the first call and hands the same object to later callers.
    // A failed load would stay cached as null for the rest of the process.
    static const std::shared_ptr<const Rig> rig = LoadRig(AnimationsDir / "Fighter.rig.json");
    return rig;
}

// A clip holding ArmR pitched by `armPitch` degrees and the hips at `hipsHeight`.
std::shared_ptr<Clip> ConstantClip(std::string name, float length, bool loop, float armPitch, float hipsHeight,
                                   std::vector<ClipEvent> events = {}) {
    auto clip = std::make_shared<Clip>();
    clip->Name = std::move(name);
    clip->Length = length;
    clip->Loop = loop;
    // Each curve has a single key at time 0, so the pose is the same at any moment of the clip. A
    // pose that changes during a test therefore comes from blending between states, not from
    // playback. Position keys come before rotation keys in a curve: ArmR leaves the first list
    // empty, Hips the second.
    clip->Curves.push_back({"ArmR", {}, {{0.0f, EulerDegrees({armPitch, 0.0f, 0.0f}), Easing::Linear}}});
    clip->Curves.push_back({"Hips", {{0.0f, {0.0f, hipsHeight, 0.0f}, Easing::Linear}}, {}});
    clip->Events = std::move(events);
    return clip;
}

// Idle <-> Run by bool or float (0.2 s cross-fades), Attack from any state by trigger, back at its end.
std::shared_ptr<AnimatorController> TestController() {
    // Each call builds a new, non-const controller with its own clips, so a test may add a
    // transition or swap a clip without touching the others.
    auto controller = std::make_shared<AnimatorController>();
    controller->Name = "Test";
    controller->Parameters = {{"Running", ParameterType::Bool, false, 0.0f},
                              {"Speed", ParameterType::Float, false, 0.0f},
                              {"Attack", ParameterType::Trigger, false, 0.0f}};
    // Idle stands first and is the state a new animator starts in; one test also reaches it as
    // States[0]. Its events sit at the start, inside and at the exact end of the loop, to cover
    // both edges of a wrap.
    controller->States = {
        {"Idle", ConstantClip("Idle", 1.0f, true, 0.0f, 1.0f, {{0.0f, "Begin"}, {0.25f, "Step"}, {1.0f, "Loop"}}), 1.0f,
         std::nullopt},
        {"Run", ConstantClip("Run", 0.5f, true, -90.0f, 0.8f), 1.0f, std::nullopt},
        {"Attack", ConstantClip("Attack", 1.0f, false, -45.0f, 1.0f, {{0.5f, "Swing"}, {1.0f, "Done"}}), 1.0f,
         std::nullopt},
    };
    using C = ConditionMode;
    // Conditions listed inside one transition must hold together, while the two separate Idle to
    // Run entries are alternatives. A condition carries both a bool and a float operand, and its
    // mode tells which one counts. Attack to Idle has no condition and leaves on exit time 1, the
    // end of the clip. There are five entries, so one appended by a test gets index 5, which an
    // expected error text quotes.
    controller->Transitions = {
        {"Idle", "Run", {{"Running", C::BoolEquals, true, 0.0f}}, std::nullopt, 0.2f},
        {"Idle", "Run", {{"Speed", C::FloatGreater, true, 4.0f}}, std::nullopt, 0.2f},
        {"Run",
         "Idle",
         {{"Running", C::BoolEquals, false, 0.0f}, {"Speed", C::FloatLess, true, 1.0f}},
         std::nullopt,
         0.2f},
        {"Any", "Attack", {{"Attack", C::TriggerSet, true, 0.0f}}, std::nullopt, 0.0f},
        {"Attack", "Idle", {}, 1.0f, 0.0f},
    };
    return controller;
}

std::unique_ptr<Animator> MakeAnimator(std::shared_ptr<const AnimatorController> controller = TestController()) {
    // EXPECT is used because gtest's ASSERT macros need a function returning void. If Create
    // fails, the failure is recorded and the caller still receives the null pointer.
    auto animator = Animator::Create(std::move(controller), FighterRig());
    EXPECT_NE(animator, nullptr);
    return animator;
}

float ArmPitchDegrees(const Animator& animator) {
    const int arm = FighterRig()->FindBone("ArmR");
    // The angle of a quaternion carries no sign, so Run's pitch of -90 degrees reads as 90 and
    // Attack's -45 as 45.
    return glm::degrees(glm::angle(animator.CurrentPose()[static_cast<std::size_t>(arm)].Rotation));
}

std::vector<std::string> Names(std::span<const AnimationEvent> events) {
    std::vector<std::string> names;
    for (const AnimationEvent& event : events) names.emplace_back(event.Name);
    return names;
}

long CountOf(const std::vector<std::string>& names, std::string_view name) {
    return std::count(names.begin(), names.end(), name);
}
}  // namespace

TEST(Animator, TriggerTransitionConsumesTheTriggerAndAPendingTriggerWaitsUntilItCanFire) {
    auto animator = MakeAnimator();
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    animator->SetTrigger("Attack");
    EXPECT_TRUE(animator->IsTriggerSet("Attack"));
    // The trigger is taken before time advances and this transition has no fade, so the whole 0.25
    // s goes into the 1 s Attack clip and the normalized time is 0.25.
    animator->Update(0.25f);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_FALSE(animator->IsTriggerSet("Attack"));
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.25f);

    // Set again while attacking: "Any" does not re-enter the current state, so it stays pending...
    animator->SetTrigger("Attack");
    animator->Update(0.5f);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_TRUE(animator->IsTriggerSet("Attack"));
    // Time goes from 0.75 to past the end and is held at 1. The exit time was checked while the
    // clip stood at 0.75, so the state changes only in the next Update.
    animator->Update(0.5f);  // reaches the end
    animator->Update(0.1f);  // exit time reached: back to Idle, then the pending trigger fires next update
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");

    // The trigger was already consumed on entering Attack, so this reset must be harmless. Of the
    // three updates below, the first runs to the end, the second returns to Idle, and the third is
    // the one in which a leftover trigger would fire.
    animator->ResetTrigger("Attack");
    animator->Update(1.0f);
    animator->Update(0.1f);
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");  // consumed and reset: no further attack
}

TEST(Animator, BoolAndFloatConditionsDriveTransitionsBothWays) {
    auto animator = MakeAnimator();
    animator->SetFloat("Speed", 3.0f);  // not above 4
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    animator->SetFloat("Speed", 5.0f);
    // The state name switches to the target as soon as the transition starts, although the 0.2 s
    // fade is only half done.
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 5.0f);

    // Leaving Run needs Running false AND Speed below 1.
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    // Running was never set and is still false, so Speed alone kept the animator in Run. At 0.5
    // both conditions hold.
    animator->SetFloat("Speed", 0.5f);
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");

    // Speed stays at 0.5 from here on, too low for the float transition into Run and low enough
    // for the way back, so the bool alone decides both changes.
    animator->SetBool("Running", true);
    EXPECT_TRUE(animator->GetBool("Running"));
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    animator->SetBool("Running", false);
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST(Animator, EventsFireOncePerCrossingWhateverTheStepSize) {
    struct Case {
        float Step;
        int Steps;
    };
    // 3.5 s of the looping Idle clip (events at its start, at 0.25 s and at its 1 s end), in small,
    // medium and one huge step. A loop's end and the next loop's start are both crossed.
    for (const Case c : {Case{0.125f, 28}, Case{0.875f, 4}, Case{3.5f, 1}}) {
        auto animator = MakeAnimator();
        std::vector<std::string> fired;
        // The callback receives only a view, so each name is copied into a string that the counts
        // below can use after Update has returned.
        animator->SetEventCallback([&](std::string_view name) { fired.emplace_back(name); });
        // The steps are exact in binary, so they land on event times without rounding. Steps of
        // 0.125 stop precisely on 0.25 and 1, where an event must not fire in both neighbouring
        // steps. With 0.875 the second step runs from 0.875 to 1.75 and crosses Loop at 1, Begin
        // at 1 and Step at 1.25.
        for (int i = 0; i < c.Steps; ++i) animator->Update(c.Step);
        EXPECT_EQ(CountOf(fired, "Begin"), 4) << c.Step;  // 0, 1, 2, 3
        EXPECT_EQ(CountOf(fired, "Step"), 4) << c.Step;  // 0.25, 1.25, 2.25, 3.25
        EXPECT_EQ(CountOf(fired, "Loop"), 3) << c.Step;  // 1, 2, 3
        // The normalized time of a looping clip keeps counting whole loops instead of wrapping:
        // 3.5 means halfway through the fourth pass.
        EXPECT_NEAR(animator->NormalizedTime(), 3.5f, 1e-4f) << c.Step;
    }

    // A non-looping clip: one step over both events lists them in time order, including the one at
    // the very end; holding at the end never fires them again.
    auto animator = MakeAnimator();
    animator->SetTrigger("Attack");
    // A step of zero still evaluates transitions, so Attack is entered here at time 0 and the next
    // call is a single 5 s step over the whole clip.
    animator->Update(0.0f);
    animator->Update(5.0f);
    EXPECT_EQ(Names(animator->Events()), (std::vector<std::string>{"Swing", "Done"}));
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 1.0f);
    std::vector<std::string> later;
    animator->SetEventCallback([&](std::string_view name) { later.emplace_back(name); });
    animator->Update(0.1f);  // leaves for Idle at exit time 1; the entered state fires its start event
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    // Idle advances from 0 to 0.1, which crosses Begin at 0 but not Step at 0.25. A second Done
    // from the held Attack clip would show up in this list too.
    EXPECT_EQ(later, std::vector<std::string>{"Begin"});
}

TEST(Animator, DisabledAnimatorNeitherAdvancesNorFires) {
    auto animator = MakeAnimator();
    int calls = 0;
    animator->SetEventCallback([&](std::string_view) { ++calls; });
    animator->SetTrigger("Attack");
    // Stops at 0.25, before Swing at 0.5, so the long step made while disabled would cross both
    // Attack events if it counted.
    animator->Update(0.25f);
    const float before = animator->NormalizedTime();
    const float pitch = ArmPitchDegrees(*animator);

    animator->SetEnabled(false);
    animator->Update(5.0f);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), before);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    // Events() describes the latest Update, so a disabled call must leave it empty rather than
    // keep an older list.
    EXPECT_TRUE(animator->Events().empty());
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(ArmPitchDegrees(*animator), pitch);

    animator->SetEnabled(true);
    // Time resumes from 0.25 and reaches 0.75: Swing at 0.5 is crossed, Done at 1 is not. Had the
    // disabled 5 s been made up afterwards, Done would be listed as well.
    animator->Update(0.5f);
    EXPECT_EQ(Names(animator->Events()), std::vector<std::string>{"Swing"});
    EXPECT_EQ(calls, 1);
}

TEST(Animator, TimelineAtHalfSpeedDeliversAnEventAtTwiceTheTime) {
    Engine::Runtime runtime;  // owns the clocks
    const auto frameTimeUntilDone = [](float rootScale) {
        // The scale is set on the root clock, not on the timeline, so the test also covers how a
        // parent's scale reaches the delta handed to the animator.
        Clock::RootClock().SetLocalTimeScale(rootScale);
        Clock::Timeline timeline;
        auto animator = MakeAnimator();
        // A power of two keeps the sums exact: 64 frames make exactly 1 s, and at half speed 128
        // steps of 1/128 s do. That is why the two arrival times can be compared as an exact
        // doubling.
        constexpr float FrameDelta = 1.0f / 64.0f;
        float elapsed = 0.0f;
        // Negative means not arrived yet. The value also ends the frame loop, and if Done never
        // fires within 1000 frames it is returned and fails the check on the normal run.
        float arrived = -1.0f;
        animator->SetEventCallback([&](std::string_view name) {
            if (name == "Done" && arrived < 0.0f) arrived = elapsed;
        });
        animator->SetTrigger("Attack");
        for (int frame = 0; frame < 1000 && arrived < 0.0f; ++frame) {
            // Real frame time is added before the Update, so the callback records the end of the
            // frame in which the event fired. Only the animator gets the scaled delta.
            elapsed += FrameDelta;
            animator->Update(timeline.DeltaTime(FrameDelta));
        }
        return arrived;
    };
    const float normal = frameTimeUntilDone(1.0f);
    const float slowed = frameTimeUntilDone(0.5f);
    EXPECT_NEAR(normal, 1.0f, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(slowed, 2.0f * normal);
}

TEST(Animator, CrossFadeBlendsBetweenStatesAndAnInterruptedFadeDoesNotJump) {
    auto animator = MakeAnimator();
    const int hips = FighterRig()->FindBone("Hips");
    const auto hipsHeight = [&] { return animator->CurrentPose()[static_cast<std::size_t>(hips)].Position.y; };
    // The pose can be read before the first Update and already shows the starting state.
    EXPECT_NEAR(ArmPitchDegrees(*animator), 0.0f, 0.01f);

    animator->SetBool("Running", true);
    animator->Update(0.1f);  // half of the 0.2 s fade from Idle (0 deg, 1.0 m) to Run (90 deg, 0.8 m)
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    EXPECT_NEAR(ArmPitchDegrees(*animator), 45.0f, 0.1f);
    EXPECT_NEAR(hipsHeight(), 0.9f, 1e-5f);

    // Back to Idle mid-fade: the new fade starts from the pose on screen.
    animator->SetBool("Running", false);
    // The zero step starts the new fade at weight 0, so the arm must still read 45 degrees.
    // Blending from the full Run pose instead would make it jump to 90.
    animator->Update(0.0f);
    EXPECT_NEAR(ArmPitchDegrees(*animator), 45.0f, 0.1f);
    // Half of the new 0.2 s fade from the captured 45 degrees towards Idle's 0 gives 22.5.
    animator->Update(0.1f);
    EXPECT_NEAR(ArmPitchDegrees(*animator), 22.5f, 0.1f);
    animator->Update(0.1f);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_NEAR(ArmPitchDegrees(*animator), 0.0f, 0.01f);
    EXPECT_NEAR(hipsHeight(), 1.0f, 1e-5f);
}

TEST(Animator, UnknownOrMistypedParameterWarnsOncePerNameAndChangesNothing) {
    auto animator = MakeAnimator();
    // Created after the animator, so it holds only messages from the parameter calls.
    LogCapture log;
    animator->SetBool("Jump", true);
    animator->SetBool("Jump", true);
    // Reading the unknown name yields false and adds no entry to the list expected below.
    EXPECT_FALSE(animator->GetBool("Jump"));
    animator->SetTrigger("Fly");
    animator->SetBool("Attack", true);  // a trigger, not a bool
    animator->SetBool("Attack", true);
    EXPECT_EQ(log.Texts(LogSeverity::Warning),
              (std::vector<std::string>{
                  "Animator (controller 'Test'): no parameter named 'Jump'; SetBool is ignored. Add the parameter to "
                  "the controller or fix the name.",
                  "Animator (controller 'Test'): no parameter named 'Fly'; SetTrigger is ignored. Add the parameter to "
                  "the controller or fix the name.",
                  "Animator (controller 'Test'): parameter 'Attack' is a trigger, not a bool; SetBool is ignored."}));
    EXPECT_FALSE(animator->IsTriggerSet("Attack"));
    // Attack would be entered here if the refused SetBool had set the trigger after all.
    animator->Update(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST(Animator, CreateRefusesAnInconsistentControllerAndWarnsAboutBonesTheRigLacks) {
    auto broken = TestController();
    // The exit time gives this transition a way to fire, which leaves the unknown target state as
    // its only mistake.
    broken->Transitions.push_back({"Idle", "Jump", {}, 0.5f, 0.1f});
    {
        // The inner scope ends this capture before the second one begins, so the error and the
        // later warning are checked apart.
        LogCapture log;
        EXPECT_EQ(Animator::Create(broken, FighterRig()), nullptr);
        EXPECT_EQ(log.Texts(LogSeverity::Error),
                  std::vector<std::string>{"Animator: controller 'Test' is inconsistent: transition 5 (Idle -> Jump): "
                                           "target state 'Jump' does not exist."});
    }
    auto tail = TestController();
    auto clip = ConstantClip("Wag", 1.0f, true, 0.0f, 1.0f);
    clip->Curves.push_back({"Tail", {}, {{0.0f, IdentityRotation(), Easing::Linear}}});
    tail->States[0].Motion = clip;
    LogCapture log;
    // The warning comes from Create, before any Update. Unlike an unknown state, a bone the rig
    // lacks does not make Create fail.
    auto animator = MakeAnimator(tail);
    EXPECT_EQ(log.Texts(LogSeverity::Warning),
              std::vector<std::string>{"Animator: clip 'Wag' of state 'Idle' in controller 'Test' animates bone "
                                       "'Tail', which the rig does not have; that curve is ignored."});
    // The clip's other curves still drive the pose with the Tail curve dropped.
    animator->Update(0.1f);
    EXPECT_NEAR(ArmPitchDegrees(*animator), 0.0f, 0.01f);
}

// ---- Files ----

namespace {
// Gives each test an empty folder of its own and deletes it afterwards. The process id in the name
// keeps test processes that run side by side from overwriting each other's files.
class AnimationFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() / ("parry_anim_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        auto path = _dir / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a loader opens the path. An existing file is truncated, which lets the case loops
        // reuse one name.
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path _dir;
};

// The smallest clip these tests need to load without complaint, so that a controller using it
// fails only through its own text.
constexpr const char* GoodClip = R"({"length": 1, "bones": {"ArmR": {"rotation": [{"time": 0, "euler": [0, 0, 0]}]}}})";
}  // namespace

TEST_F(AnimationFilesTest, MalformedClipsAreRefusedWithTheFileAndTheProblem) {
    struct Case {
        const char* Text;
        const char* Problem;
    };
    // Each text holds one mistake, and the problem is compared as a prefix of the message. The
    // JSON syntax case stops at the parenthesis because what follows is the parser's own wording.
    // The "lenght" case also gives a correct length, so the unknown field is what gets reported.
    const Case cases[] = {
        {R"({"length": 1,)", "not valid JSON ("},
        {R"([1, 2])", "the top level must be a JSON object"},
        {R"({"bones": {}})", "field \"length\" is missing; it must be a number (seconds)"},
        {R"({"length": 1, "lenght": 2, "bones": {}})",
         "unknown field \"lenght\" (expected name, length, loop, events, bones)"},
        {R"({"length": "long", "bones": {}})", "field \"length\" must be a number (seconds), got \"long\""},
        {R"({"length": 1, "bones": {"ArmR": {"rotation": [{"time": 0, "euler": [0, 0]}]}}})",
         "bones.ArmR.rotation[0]: field \"euler\" must be 3 numbers (Euler angles in degrees), got [0,0]"},
        {R"({"length": 1, "bones": {"ArmR": {"rotation": [{"time": 0.5, "euler": [0, 0, 0]}, {"time": 0.2, "euler": [0, 0, 0]}]}}})",
         "bone 'ArmR' rotation key 1: time 0.2 must be later than the previous key's 0.5 s"},
        {R"({"length": 1, "bones": {"ArmR": {"position": [{"time": 0, "value": [0, 1, 0], "ease": "Bouncy"}]}}})",
         "bones.ArmR.position[0]: field \"ease\" must be \"Linear\", \"InSine\", \"OutSine\" or \"InOutSine\", got "
         "\"Bouncy\""},
        {R"({"length": 1, "events": [{"time": 2, "name": "Done"}], "bones": {}})",
         "event 'Done' at 2 s is outside the clip (0 to 1 s)"},
        {R"({"length": 0, "bones": {}})", "length 0 must be a number of seconds above 0"},
        // The parser alone would keep the second and drop the first without a word.
        {R"({"length": 1, "bones": {"ArmR": {"rotation": [], "rotation": []}}})",
         "bones.ArmR: key \"rotation\" is given twice in one object"},
        {R"({"length": 1, "events": [{"time": 0, "name": "A"}, {"time": 1, "name": "B", "time": 0.5}], "bones": {}})",
         "events[1]: key \"time\" is given twice in one object"},
    };
    for (const Case& c : cases) {
        const auto path = Write("Bad.clip.json", c.Text);
        LogCapture log;
        EXPECT_EQ(LoadClip(path), nullptr) << c.Text;
        const auto errors = log.Texts(LogSeverity::Error);
        // Must be fatal, because the next lines index the first error. It also demands that one
        // mistake leads to one message, not a chain of them.
        ASSERT_EQ(errors.size(), 1u) << c.Text;
        const std::string prefix = path.string() + ": ";
        EXPECT_TRUE(errors[0].starts_with(prefix + c.Problem)) << errors[0];
    }
    LogCapture log;
    EXPECT_EQ(LoadClip(_dir / "Missing.clip.json"), nullptr);
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              std::vector<std::string>{(_dir / "Missing.clip.json").string() +
                                       ": the file cannot be opened; check that it exists and the path is right."});
}

TEST_F(AnimationFilesTest, MalformedControllersAreRefusedWithTheFileAndTheProblem) {
    // Clip names resolve beside the controller file, so the clip has to be in the same folder
    // before the cases load.
    Write("Idle.clip.json", GoodClip);
    struct Case {
        const char* Text;
        const char* Problem;
    };
    // The first text gives an exit time so that only its target is wrong. The last one names a
    // valid target but has neither condition nor exit time, so it could never be told when to
    // fire.
    const Case cases[] = {
        {R"({"parameters": [{"name": "Running", "type": "bool"}], "states": [{"name": "Idle", "clip": "Idle.clip.json"}],
            "transitions": [{"from": "Idle", "to": "Jump", "exitTime": 1}]})",
         "transition 0 (Idle -> Jump): target state 'Jump' does not exist"},
        {R"({"parameters": [{"name": "Running", "type": "bool"}], "states": [{"name": "Idle", "clip": "Idle.clip.json"}],
            "transitions": [{"from": "Any", "to": "Idle", "conditions": [{"parameter": "Running", "greater": 1}]}]})",
         "transitions[0].conditions[0]: 'Running' is a bool; give \"equals\": true or false"},
        {R"({"states": [{"name": "Idle", "clip": "Idle.clip.json"}],
            "transitions": [{"from": "Any", "to": "Idle", "conditions": [{"parameter": "Hit"}]}]})",
         "transitions[0].conditions[0]: parameter 'Hit' is not declared in \"parameters\""},
        {R"({"parameters": [{"name": "Speed", "type": "number"}], "states": []})",
         "parameters[0]: field \"type\" must be \"bool\", \"float\" or \"trigger\", got \"number\""},
        {R"({"states": [{"name": "Idle", "clip": "Idle.clip.json"}], "transitions": [{"from": "Idle", "to": "Idle"}]})",
         "transition 0 (Idle -> Idle): needs at least one condition or an exit time"},
    };
    for (const Case& c : cases) {
        const auto path = Write("Bad.controller.json", c.Text);
        LogCapture log;
        EXPECT_EQ(LoadController(path), nullptr) << c.Text;
        const auto errors = log.Texts(LogSeverity::Error);
        ASSERT_EQ(errors.size(), 1u) << c.Text;
        EXPECT_TRUE(errors[0].starts_with(path.string() + ": " + c.Problem)) << errors[0];
    }

    // A missing clip names both files.
    const auto path = Write("Bad.controller.json", R"({"states": [{"name": "Idle", "clip": "Nope.clip.json"}]})");
    LogCapture log;
    EXPECT_EQ(LoadController(path), nullptr);
    const auto errors = log.Texts(LogSeverity::Error);
    // Two messages in a fixed order: the clip loader reports the file it could not open, then the
    // controller loader reports the field that named it.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].starts_with((_dir / "Nope.clip.json").string() + ": the file cannot be opened"));
    EXPECT_EQ(errors[1], path.string() +
                             ": states[0]: field \"clip\" must be a clip file beside the controller, got "
                             "\"Nope.clip.json\", which could not be loaded from '" +
                             (_dir / "Nope.clip.json").string() + "' (see the error above).");
}

TEST_F(AnimationFilesTest, RigsKeepTheirBoneOrderAndRestPoseAndRefuseMistakes) {
    const auto path = Write("Arm.rig.json", R"({"_note": "skipped", "bones": [
        {"name": "Root", "position": [0, 1, 0]},
        {"name": "Arm", "parent": "Root", "position": [0.2, 0.4, 0], "rotation": [0, 0, 90]},
        {"name": "Hand", "parent": "Arm", "position": [0, -0.3, 0]}]})");
    LogCapture quiet;
    const auto rig = LoadRig(path);
    ASSERT_NE(rig, nullptr);
    // The "_note" field must pass without any message, while other unknown fields are refused
    // below.
    EXPECT_TRUE(quiet.Entries().empty());
    ASSERT_EQ(rig->BoneCount(), 3u);
    // Parents are stored as indices into the bone list and -1 marks a root. A parent has to be
    // listed earlier, so its index is below its child's.
    EXPECT_EQ(rig->GetBone(0).Parent, -1);
    EXPECT_EQ(rig->GetBone(2).Parent, 1);
    EXPECT_EQ(rig->GetBone(1).Rest.Position, Vector3(0.2f, 0.4f, 0.0f));
    EXPECT_EQ(rig->GetBone(0).Rest.Rotation, IdentityRotation());
    // The hand hangs from an arm turned 90 degrees about z: 0.3 m along +x from the shoulder.
    std::vector<Matrix4x4> model(rig->BoneCount());
    rig->ComputeModelTransforms(rig->RestPose(), model);
    // Glm matrices are stored by column, so column 3 holds the translation. The shoulder is at (0,
    // 1, 0) + (0.2, 0.4, 0) = (0.2, 1.4, 0), and the offset (0, -0.3, 0) turned 90 degrees about z
    // becomes (0.3, 0, 0), which gives (0.5, 1.4, 0).
    EXPECT_LT(glm::distance(Vector3(model[2][3]), Vector3(0.5f, 1.4f, 0.0f)), 1e-5f);

    struct Case {
        const char* Text;
        const char* Problem;
    };
    const Case cases[] = {
        {R"({"bones": [)", "not valid JSON ("},
        {R"({"bone": []})", "unknown field \"bone\" (expected bones)"},
        {R"({})", "field \"bones\" is missing"},
        {R"({"bones": []})", "\"bones\" lists no bone; a rig needs at least its root"},
        {R"({"bones": [{"position": [0, 0, 0]}]})", "bones[0]: field \"name\" is missing"},
        {R"({"bones": [{"name": "Root"}]})", "bones[0]: field \"position\" is missing"},
        {R"({"bones": [{"name": "Root", "position": [0, 0, 0], "rotation": [0, 0]}]})",
         "bones[0]: field \"rotation\" must be 3 numbers"},
        {R"({"bones": [{"name": "Root", "position": [0, 0, 0], "scale": 2}]})",
         "bones[0]: unknown field \"scale\" (expected name, parent, position, rotation)"},
        {R"({"bones": [{"name": "Hand", "parent": "Arm", "position": [0, 0, 0]}, {"name": "Arm", "position": [0, 0, 0]}]})",
         "bones[0]: parent \"Arm\" is not an earlier bone; list every bone after its parent"},
        {R"({"bones": [{"name": "Root", "position": [0, 0, 0]}, {"name": "Root", "parent": "Root", "position": [0, 0, 0]}]})",
         "bones[1]: the name \"Root\" is used by an earlier bone; every bone needs its own"},
    };
    for (const Case& c : cases) {
        const auto bad = Write("Bad.rig.json", c.Text);
        LogCapture log;
        EXPECT_EQ(LoadRig(bad), nullptr) << c.Text;
        const auto errors = log.Texts(LogSeverity::Error);
        ASSERT_EQ(errors.size(), 1u) << c.Text;
        EXPECT_TRUE(errors[0].starts_with(bad.string() + ": " + c.Problem)) << errors[0];
    }
}

// ---- The shipped fighter assets ----

namespace {
// Plays the fighter's own controller in fixed frames and records each event with the time it
// fired. Loading must be silent, so a warning about the assets fails every test built on this
// fixture.
class FighterAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::LogCapture log;
        auto controller = LoadController(AnimationsDir / "Fighter.controller.json");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // animator without checking it for null.
        ASSERT_NE(controller, nullptr);
        _animator = Animator::Create(controller, FighterRig());
        ASSERT_NE(_animator, nullptr);
        // Gtest evaluates the streamed text only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;
        _animator->SetEventCallback([this](std::string_view name) { _fired.emplace_back(name, _clock); });
    }
    // Advances `seconds` in 60 Hz frames.
    void Play(float seconds) {
        // The small margin keeps a rounded sum just below the target from adding a frame.
        // Play(Frame) runs exactly one frame, which the test of triggers set together depends on.
        for (float t = 0.0f; t < seconds - 1e-6f; t += Frame) {
            // Advanced before the Update, so an event is stamped with the end of the frame that
            // fired it.
            _clock += Frame;
            _animator->Update(Frame);
        }
    }
    Vector3 SwordTip() const {
        const Rig& rig = _animator->GetRig();
        std::vector<Matrix4x4> model(rig.BoneCount());
        rig.ComputeModelTransforms(_animator->CurrentPose(), model);
        // Takes the point 0.9 along the right hand's own z axis into model space. The w of 1 makes
        // the hand's translation count, not just its rotation.
        return Vector3(model[static_cast<std::size_t>(rig.FindBone("HandR"))] * Vector4(0.0f, 0.0f, 0.9f, 1.0f));
    }
    static constexpr float Frame = 1.0f / 60.0f;
    std::unique_ptr<Animator> _animator;
    std::vector<std::pair<std::string, float>> _fired;
    // Runs on for the whole test and is not reset, so a duration is measured against a start value
    // saved beforehand.
    float _clock = 0.0f;
};
}  // namespace

TEST_F(FighterAssetsTest, RunsAndAttacksInEveryDirectionWithTheFinishedEventAtTheEnd) {
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
    _animator->SetBool("Running", true);
    Play(1.0f);
    EXPECT_EQ(_animator->CurrentStateName(), "Run");
    _animator->SetBool("Running", false);
    Play(0.5f);
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");

    for (const char* direction : {"Left", "Right", "Up"}) {
        _fired.clear();
        const float start = _clock;
        // The trigger and the state it leads to share one name, which the check after the first
        // half second uses.
        _animator->SetTrigger(std::string("Hit") + direction);
        Play(0.5f);
        EXPECT_EQ(_animator->CurrentStateName(), std::string("Hit") + direction);
        Play(1.0f);
        EXPECT_EQ(_animator->CurrentStateName(), "Idle") << direction;
        // Checked 1.5 s after the trigger, past the event and back in Idle, so an event fired
        // twice would be noticed.
        ASSERT_EQ(_fired.size(), 1u) << direction;
        EXPECT_EQ(_fired[0].first, "AttackAnimationFinishedEvent");
        // Frames of 1/60 s add up to a hair under 1 s after 60 frames, so it may take one more.
        EXPECT_NEAR(_fired[0].second - start, 1.0f, 1.5f * Frame) << direction;
    }
}

TEST_F(FighterAssetsTest, ParriesHoldTheirGuardUntilStopParryAndGuardTheirSide) {
    struct Case {
        const char* Direction;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*GuardIsRight)(Vector3 tip);
    };
    // A Left attack arrives on the defender's right (+x), a Right one on its left, Up overhead.
    const Case cases[] = {{"Left", [](Vector3 tip) { return tip.x > 0.15f; }},
                          {"Right", [](Vector3 tip) { return tip.x < -0.15f; }},
                          {"Up", [](Vector3 tip) { return tip.y > 1.7f && tip.x < -0.3f; }}};
    for (const Case& c : cases) {
        _fired.clear();
        const std::string state = std::string("Parry") + c.Direction;
        _animator->SetTrigger(state);
        Play(0.5f);
        const Vector3 guard = SwordTip();
        // Together with the first half second this is far longer than raising the guard takes. A
        // looping clip would move the tip or fire its finished event again, and both are checked.
        Play(3.0f);
        EXPECT_EQ(_animator->CurrentStateName(), state);
        EXPECT_LT(glm::length(SwordTip() - guard), 1e-4f) << state;  // held, not drifting or looping
        EXPECT_TRUE(c.GuardIsRight(guard)) << state << " tip " << guard.x << " " << guard.y << " " << guard.z;
        ASSERT_EQ(_fired.size(), 1u) << state;
        EXPECT_EQ(_fired[0].first, "ParryAnimationFinishedEvent");

        _animator->SetTrigger("StopParry");
        // The next direction starts from Idle, so the parry has to be left within these 0.3 s.
        Play(0.3f);
        EXPECT_EQ(_animator->CurrentStateName(), "Idle") << state;
    }
}

TEST_F(FighterAssetsTest, StopParryAndACounterAttackInTheSameFrameLeaveTheParryFirst) {
    _animator->SetTrigger("ParryUp");
    Play(0.5f);
    _animator->SetTrigger("StopParry");
    _animator->SetTrigger("HitLeft");
    // Both triggers are pending but one Update takes one transition. The parry is left for Idle
    // first and HitLeft keeps waiting for the next frame.
    Play(Frame);
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
    Play(Frame);
    EXPECT_EQ(_animator->CurrentStateName(), "HitLeft");
    EXPECT_FALSE(_animator->IsTriggerSet("StopParry"));  // nothing left to cut the next parry short

    // Interrupts HitLeft after a single frame; the reaction is then back in Idle 1.1 s after its
    // trigger.
    _animator->SetTrigger("GetParried");
    Play(0.5f);
    EXPECT_EQ(_animator->CurrentStateName(), "GetParried");
    Play(0.6f);
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
}

// ---- Allocation ----

#if PARRY_COUNTS_ALLOCATIONS
TEST_F(FighterAssetsTest, UpdateDoesNotAllocateOnceWarm) {
    // Without working counters a result of zero would prove nothing.
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    const auto playEverything = [&] {
        _animator->SetBool("Running", true);
        Play(1.0f);
        _animator->SetBool("Running", false);
        for (const char* trigger : {"HitLeft", "HitRight", "HitUp", "GetParried"}) {
            _animator->SetTrigger(trigger);
            Play(0.7f);  // interrupted by the next trigger mid-clip on purpose
        }
        for (const char* trigger : {"ParryLeft", "ParryRight", "ParryUp"}) {
            _animator->SetTrigger(trigger);
            Play(0.4f);
            _animator->SetTrigger("StopParry");
            Play(0.1f);  // mid-fade when the next parry starts
        }
        // Lets the last fade finish in Idle, so that the measured pass starts from the same state
        // as the warm-up pass.
        Play(2.0f);
    };
    int finished = 0;
    // Replaces the fixture's recording callback, whose growing vector of strings would itself
    // allocate and be counted. The comparison adds 0 or 1.
    _animator->SetEventCallback([&](std::string_view name) { finished += name == "AttackAnimationFinishedEvent"; });
    // The first pass goes through the same states and interrupted fades as the measured one, so
    // buffers that grow on first use have reached their size before counting starts.
    playEverything();  // warm
    finished = 0;
    EXPECT_EQ(TestHelpers::AllocationsIn(playEverything), 0);
    EXPECT_EQ(finished, 0);  // every attack is cut short by the next trigger
    _animator->SetTrigger("HitUp");
    // The counted pass above cuts each attack off at 0.7 s, so this run lets one reach its end and
    // covers the delivery of the finished event under counting too.
    EXPECT_EQ(TestHelpers::AllocationsIn([&] { Play(1.2f); }), 0);
    EXPECT_EQ(finished, 1);
}
#endif
