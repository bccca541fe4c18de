/*
 * Drives a TweenSystem through whole frames of a Runtime and checks the values, callbacks and
 * handles that result. A tween reads its start through a getter, moves towards its end over a
 * duration and writes through a setter; sequences place tweens, pauses and callbacks on a shared
 * timeline. The tests cover loops, delays, time scale, killing, destroyed targets and slot reuse,
 * mostly with linear eases so that expected values can be worked out by hand. The last part plays
 * one set of tweens at two frame rates and compares the outcomes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenSystem.h"

using namespace Engine;

namespace {

constexpr float Dt = 1.0f / 60.0f;

// Gives each test a fresh runtime and tween system, so clocks, handles and counts do not carry
// over.
class Tweens : public ::testing::Test {
protected:
    Runtime runtime;
    // Declared after runtime because it is built from it: members are destroyed in reverse order,
    // so the tween system goes first.
    TweenSystem tweens{runtime};

    // Whole frames of 1/fps seconds covering `seconds`.
    void Run(float seconds, float fps = 60.0f) {
        // Rounds instead of truncating, because the float product can land just below a whole
        // number and would then lose a frame.
        runtime.RunFrames(static_cast<int>(std::lround(seconds * fps)), 1.0f / fps);
    }
    // Tweens a plain float. The getter and setter hold its address, so the variable must stay
    // alive for as long as the tween may still run.
    TweenHandle Float(float& value, TweenDef<float> def, const Object* target = nullptr) {
        float* p = &value;
        return tweens.To(
            target, [p] { return *p; }, [p](float v) { *p = v; }, std::move(def));
    }
};

// Notes "what@seconds" of game time into a journal.
struct Journal {
    std::vector<std::string> Entries;
    std::vector<double> Times;
    // The callback keeps a pointer to this journal, so the journal must outlive the tween that
    // holds it. The text sits behind a shared pointer, which keeps the closure small however long
    // the text is.
    TweenCallback Note(std::string what) {
        return [this, w = std::make_shared<std::string>(std::move(what))] {
            Entries.push_back(*w);
            Times.push_back(Time::GameTime());
        };
    }
};

// Makes its tween in the middle of a frame, from a routine's step, and records the game time at
// which it was made and the time it completed.
Routine MakeTweenNextFrame(TweenSystem& tweens, float& value, double& madeAt, double& doneAt) {
    co_yield Wait::NextFrame();
    madeAt = Time::GameTime();
    float* p = &value;
    tweens.To(
        nullptr, [p] { return *p; }, [p](float v) { *p = v; },
        {.To = 1.0f, .Duration = 0.5f, .OnComplete = [&doneAt] { doneAt = Time::GameTime(); }});
}

}  // namespace

TEST_F(Tweens, AFloatReachesItsEndWithItsCallbacksInOrder) {
    float value = 0.0f;
    std::vector<std::string> journal;
    int updates = 0;
    const TweenHandle handle = Float(value, {.To = 10.0f,
                                             .Duration = 1.0f,
                                             .Ease = Ease::Linear,
                                             .OnStart = [&] { journal.push_back("start"); },
                                             .OnUpdate = [&] { ++updates; },
                                             .OnComplete = [&] { journal.push_back("complete"); }});
    // Active from the moment it is made, before a frame has run.
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Run(0.5f);
    EXPECT_NEAR(value, 5.0f, 1e-4f);
    EXPECT_EQ(journal, std::vector<std::string>{"start"});
    // One update per frame: half a second is 30 frames.
    EXPECT_EQ(updates, 30);
    Run(0.5f);
    EXPECT_EQ(value, 10.0f) << "the end value is exact";
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(updates, 60);
    EXPECT_FALSE(tweens.IsActive(handle));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweens, LoopsRestartOrYoyoAndLoopForeverWhenNegative) {
    struct Case {
        int Loops;
        LoopType Type;
        float At;
        float Expected;
        bool Active;
    };
    // At 1.25 s a restarting tween is a quarter into its second loop, at 2.5; a yoyo is a quarter
    // of the way back, at 7.5. An even number of yoyo loops ends at the start value, an odd number
    // at the end value. At 101.25 s loops 0 to 100 are done and loop 101 runs backwards, again
    // giving 7.5.
    const Case cases[] = {
        {3, LoopType::Restart, 1.25f, 2.5f, true},  {3, LoopType::Restart, 2.9f, 9.0f, true},
        {3, LoopType::Restart, 3.1f, 10.0f, false}, {2, LoopType::Yoyo, 1.25f, 7.5f, true},
        {2, LoopType::Yoyo, 2.1f, 0.0f, false},     {3, LoopType::Yoyo, 3.1f, 10.0f, false},
        {-1, LoopType::Yoyo, 101.25f, 7.5f, true},  {-1, LoopType::Restart, 100.5f, 5.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Loops << (c.Type == LoopType::Yoyo ? " yoyo" : " restart") << " at "
                                        << c.At);
        float value = 0.0f;
        int completes = 0;
        const TweenHandle handle = Float(value, {.To = 10.0f,
                                                 .Duration = 1.0f,
                                                 .Ease = Ease::Linear,
                                                 .Loops = c.Loops,
                                                 .LoopType = c.Type,
                                                 .OnComplete = [&completes] { ++completes; }});
        Run(c.At);
        // The tolerance is wider here because the longest case adds up 6075 frame times.
        EXPECT_NEAR(value, c.Expected, 2e-3f);
        EXPECT_EQ(tweens.IsActive(handle), c.Active);
        // Completion is reported once for the whole tween, not per loop, and not at all for one
        // that loops forever.
        EXPECT_EQ(completes, c.Active ? 0 : 1);
        // The endless tweens are still running and hold the address of value, which goes out of
        // scope here.
        tweens.KillAll();
    }
}

// Two rules meet here: without From the start is read when the delay is over, and with From it is
// written straight away.
TEST_F(Tweens, ADelayHoldsTheTweenAndItsStartValueIsReadWhenItEnds) {
    float value = 1.0f;
    int starts = 0;
    Float(value, {.To = 3.0f, .Duration = 1.0f, .Ease = Ease::Linear, .Delay = 0.5f, .OnStart = [&] { ++starts; }});
    float fromGiven = 0.0f;
    Float(fromGiven, {.To = 1.0f, .From = 5.0f, .Delay = 2.0f});
    EXPECT_EQ(fromGiven, 5.0f) << "a given start value is applied at once";

    Run(0.25f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(starts, 0);
    value = 2.0f;  // moved by something else during the delay
    Run(0.75f);
    EXPECT_EQ(starts, 1);
    // After 1 s in total, 0.5 s went to the delay and 0.5 s to playing: half way from 2 to 3 is
    // 2.5. Had the start been read at creation, it would be 2.
    EXPECT_NEAR(value, 2.5f, 1e-4f) << "half way from 2, the value when the delay ended";
    // Its delay lasts 2 s, so after 1 s it still holds the given start.
    EXPECT_EQ(fromGiven, 5.0f);
}

TEST_F(Tweens, RealTimeTweensRunWhileTheGameIsPausedAndSpeedScalesATween) {
    // Stops game time altogether, while real time goes on with the frames.
    Time::SetTimeScale(0.0f);
    float game = 0.0f;
    float real = 0.0f;
    Float(game, {.To = 1.0f, .Duration = 0.5f});
    Float(real, {.To = 1.0f, .Duration = 0.5f, .RealTime = true});
    Run(1.0f);
    EXPECT_EQ(game, 0.0f);
    EXPECT_EQ(real, 1.0f);
    Time::SetTimeScale(1.0f);

    float fast = 0.0f;
    float slow = 0.0f;
    Float(fast, {.To = 1.0f, .Duration = 1.0f, .Ease = Ease::Linear, .Speed = 2.0f});
    Float(slow, {.To = 1.0f, .Duration = 1.0f, .Ease = Ease::Linear, .Speed = 0.5f});
    Run(0.5f);
    // Speed multiplies the time a tween sees: in 0.5 s the fast one covers its full second, and
    // the slow one covers 0.25 s of its own.
    EXPECT_EQ(fast, 1.0f);
    EXPECT_NEAR(slow, 0.25f, 1e-4f);
}

TEST_F(Tweens, ATweenMadeDuringAFrameCountsItsTimeFromThatFrame) {
    float value = 0.0f;
    // Negative until set, which the two assertions after the run rely on.
    double madeAt = -1.0;
    double doneAt = -1.0;
    runtime.Routines().Start(MakeTweenNextFrame(tweens, value, madeAt, doneAt));
    Run(1.0f);
    ASSERT_GE(madeAt, 0.0);
    ASSERT_GE(doneAt, 0.0);
    // The 0.5 s tween takes 30 frames after the one it was made in. If that frame's own time
    // counted, it would end one frame early; the upper bound rules out one frame too many.
    EXPECT_GE(doneAt - madeAt, 0.5 - 1e-6) << "no time passes in the frame it is made";
    EXPECT_LT(doneAt - madeAt, 0.5 + Dt / 2);
}

TEST_F(Tweens, ASequencePlaysItsEntriesInTimelineOrder) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    Journal journal;
    // The sequence is empty at first and is filled by the calls below, before a frame has run.
    const TweenHandle sequence = tweens.Sequence({.OnComplete = journal.Note("sequence done")});
    ASSERT_TRUE(tweens.Append(sequence, Float(a, {.To = 1.0f,
                                                  .Duration = 1.0f,
                                                  .Ease = Ease::Linear,
                                                  .OnStart = journal.Note("a start"),
                                                  .OnComplete = journal.Note("a done")})));
    // Joins a at 0; its delay becomes part of its place: it plays over 0.25..0.75.
    ASSERT_TRUE(tweens.Join(sequence, Float(b, {.To = 1.0f,
                                                .Duration = 0.5f,
                                                .Ease = Ease::Linear,
                                                .Delay = 0.25f,
                                                .OnStart = journal.Note("b start"),
                                                .OnComplete = journal.Note("b done")})));
    // Moves the end of the timeline from 1 to 1.5, so the callback and c both land at 1.5.
    ASSERT_TRUE(tweens.AppendInterval(sequence, 0.5f));
    ASSERT_TRUE(tweens.AppendCallback(sequence, journal.Note("callback")));
    ASSERT_TRUE(tweens.Append(sequence, Float(c, {.To = 1.0f,
                                                  .Duration = 0.5f,
                                                  .Ease = Ease::Linear,
                                                  .OnStart = journal.Note("c start"),
                                                  .OnComplete = journal.Note("c done")})));
    // Goes to a fixed time whatever was added before it, and leaves the length alone: a takes 1 s,
    // the pause 0.5 s and c 0.5 s, which makes 2 s.
    ASSERT_TRUE(tweens.InsertCallback(sequence, 0.5f, journal.Note("inserted")));
    EXPECT_FLOAT_EQ(tweens.Duration(sequence), 2.0f);
    EXPECT_EQ(tweens.ActiveCount(), 1u) << "the tweens inside count with their sequence";

    // 1.25 s falls inside the pause: a and b are finished, and c has not begun.
    Run(1.25f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(c, 0.0f) << "not reached yet";
    Run(1.0f);
    EXPECT_EQ(c, 1.0f);
    const std::vector<std::string> order{"a start",  "b start", "inserted", "b done",       "a done",
                                         "callback", "c start", "c done",   "sequence done"};
    // Must stop the test on a mismatch, since the loop below indexes the noted times by this
    // order. Where times are equal, the order of adding decides: the callback comes before c's
    // start.
    ASSERT_EQ(journal.Entries, order);
    const double at[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 1.5, 2.0, 2.0};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_GE(journal.Times[i], at[i] - 1e-6) << order[i];
        // A callback runs in the first frame that reaches its time, so it may be late by up to one
        // frame.
        EXPECT_LT(journal.Times[i], at[i] + Dt + 1e-6) << order[i];
    }
    EXPECT_FALSE(tweens.IsActive(sequence));
}

TEST_F(Tweens, SequencesLoopByRestartingOrPlayingBack) {
    float restart = 0.0f;
    int restartCalls = 0;
    const TweenHandle r = tweens.Sequence({.Loops = 2});
    // Sits at the very start of the timeline, the point a restarting loop passes again.
    tweens.InsertCallback(r, 0.0f, [&] { ++restartCalls; });
    tweens.Append(r, Float(restart, {.To = 1.0f, .Duration = 1.0f, .Ease = Ease::Linear}));

    float yoyo = 0.0f;
    int yoyoCalls = 0;
    int yoyoCompletes = 0;
    const TweenHandle y =
        tweens.Sequence({.Loops = 2, .LoopType = LoopType::Yoyo, .OnComplete = [&] { ++yoyoCompletes; }});
    tweens.Append(y, Float(yoyo, {.To = 1.0f, .Duration = 1.0f, .Ease = Ease::Linear}));
    tweens.AppendCallback(y, [&] { ++yoyoCalls; });

    // Both timelines last 1 s, so 1.5 s is half way through the second loop: forwards again for
    // the first, backwards for the other.
    Run(1.5f);
    EXPECT_NEAR(restart, 0.5f, 1e-4f);
    EXPECT_EQ(restartCalls, 2) << "the callback at 0 runs at the start of every loop";
    EXPECT_NEAR(yoyo, 0.5f, 1e-4f) << "on its way back";
    EXPECT_EQ(yoyoCalls, 1) << "the turn at the end calls it once";
    // Passes 2 s, the end of both loops: the restarting value rests at its end, the yoyo value
    // back at its start.
    Run(0.6f);
    EXPECT_EQ(restart, 1.0f);
    EXPECT_EQ(yoyo, 0.0f);
    EXPECT_EQ(yoyoCompletes, 1);
    EXPECT_FALSE(tweens.IsActive(r));
    EXPECT_FALSE(tweens.IsActive(y));
}

// The outer timeline is 0.5 s of pause followed by the 1 s inner sequence. It plays forwards until
// 1.5 s and backwards until 3 s, carrying the inner one with it.
TEST_F(Tweens, ASequenceInsideASequencePlaysBackWithItsParent) {
    float value = 0.0f;
    int calls = 0;
    const TweenHandle inner = tweens.Sequence();
    tweens.Append(inner, Float(value, {.To = 1.0f, .Duration = 1.0f, .Ease = Ease::Linear}));
    tweens.AppendCallback(inner, [&] { ++calls; });
    const TweenHandle outer = tweens.Sequence({.Loops = 2, .LoopType = LoopType::Yoyo});
    tweens.AppendInterval(outer, 0.5f);
    ASSERT_TRUE(tweens.Append(outer, inner));
    EXPECT_FLOAT_EQ(tweens.Duration(outer), 1.5f);

    Run(1.0f);
    // 1 s less the 0.5 s pause puts the inner sequence at its middle.
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    Run(0.75f);  // 1.75 s: on the way back at 1.25 s, the inner sequence 0.25 s from its end
    EXPECT_NEAR(value, 0.75f, 1e-4f);
    EXPECT_EQ(calls, 1);
    // Brings the total to 3.25 s, past the end of the way back.
    Run(1.5f);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(calls, 1) << "passed once forwards; played back, its end is where the way back starts";
    // The inner sequence belongs to the outer one, and its handle ends with it.
    EXPECT_FALSE(tweens.IsActive(outer));
    EXPECT_FALSE(tweens.IsActive(inner));
}

// Kill without a second argument leaves the value where it is and calls nothing; with true it
// jumps to the end and runs what was still due.
TEST_F(Tweens, KillStopsWhereItIsOrCompletesWithItsCallbacks) {
    float stopped = 0.0f, completed = 0.0f, forever = 0.0f;
    int stoppedCompletes = 0, completes = 0, updates = 0, foreverCompletes = 0;
    const TweenHandle s = Float(
        stopped, {.To = 10.0f, .Duration = 2.0f, .Ease = Ease::Linear, .OnComplete = [&] { ++stoppedCompletes; }});
    const TweenHandle c = Float(completed, {.To = 10.0f,
                                            .Duration = 2.0f,
                                            .Ease = Ease::Linear,
                                            .OnUpdate = [&] { ++updates; },
                                            .OnComplete = [&] { ++completes; }});
    const TweenHandle f = Float(forever, {.To = 10.0f,
                                          .Duration = 0.8f,
                                          .Ease = Ease::Linear,
                                          .Loops = -1,
                                          .LoopType = LoopType::Yoyo,
                                          .OnComplete = [&] { ++foreverCompletes; }});
    Journal journal;
    const TweenHandle sequence = tweens.Sequence({.OnComplete = journal.Note("sequence done")});
    // These three callbacks are the whole sequence. After 1 s the one at 0.25 has run, and those
    // at 2 and 3 are still ahead.
    tweens.InsertCallback(sequence, 0.25f, journal.Note("early"));
    tweens.InsertCallback(sequence, 2.0f, journal.Note("late"));
    tweens.InsertCallback(sequence, 3.0f, journal.Note("last"));
    Run(1.0f);

    EXPECT_TRUE(tweens.Kill(s));
    EXPECT_FALSE(tweens.Kill(s)) << "a second kill finds an inert handle";
    const int updatesAtKill = updates;
    // Half way, at 5, this jumps straight to 10 without waiting for a frame.
    EXPECT_TRUE(tweens.Kill(c, true));
    EXPECT_EQ(completed, 10.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(updates, updatesAtKill + 1) << "the end value is reported through OnUpdate once";

    // A tween that loops forever has no last loop, so completing it ends the loop it is in. With
    // 0.8 s loops, 1 s lies in the second, which runs back to 0.
    EXPECT_TRUE(tweens.Kill(f, true));
    EXPECT_EQ(forever, 0.0f) << "1 s in, its second loop plays back: that loop ends at the start value";
    EXPECT_EQ(foreverCompletes, 1);

    EXPECT_TRUE(tweens.Kill(sequence, true));
    // Completing runs the callbacks not yet reached in timeline order, then the sequence's own;
    // the early one is not repeated.
    EXPECT_EQ(journal.Entries, (std::vector<std::string>{"early", "late", "last", "sequence done"}));

    // Runs on to show that none of the killed tweens moves or reports again.
    Run(1.0f);
    EXPECT_NEAR(stopped, 5.0f, 1e-3f) << "stays where it stopped";
    EXPECT_EQ(stoppedCompletes, 0);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(journal.Entries.size(), 4u);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweens, AKillAskedForInsideTheTweensOwnCallbackTakesEffectWhenItReturns) {
    float value = 0.0f;
    int completes = 0;
    int updates = 0;
    // Captured by reference in the callbacks, which first run in a later frame, once the
    // assignment below has been made.
    TweenHandle self;
    self = Float(value, {.To = 1.0f,
                         .Duration = 1.0f,
                         .Ease = Ease::Linear,
                         .OnUpdate =
                             [&] {
                                 ++updates;
                                 if (value > 0.5f) tweens.Kill(self, true);
                             },
                         .OnComplete =
                             [&] {
                                 ++completes;
                                 EXPECT_TRUE(tweens.Kill(self)) << "already ending: a no-op";
                             }});
    // Without the kill the value would be 0.6 here. It stands at 1 because passing 0.5 completed
    // the tween from within its own update.
    Run(0.6f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tweens.IsActive(self));
    const int updatesAtEnd = updates;
    Run(0.5f);
    EXPECT_EQ(updates, updatesAtEnd);
}

TEST_F(Tweens, KillTargetEndsTheTweensAndSequencesOfThatTargetOnly) {
    GameObject& a = GameObject::Create("a");
    GameObject& b = GameObject::Create("b");
    int completes = 0;
    tweens.LocalScale(a, {.To = Vector3(2.0f), .Duration = 1.0f});
    tweens.LocalPosition(a, {.To = Vector3(1.0f, 2.0f, 3.0f), .Duration = 1.0f, .OnComplete = [&] { ++completes; }});
    const TweenHandle onB = tweens.LocalScale(b, {.To = Vector3(3.0f), .Duration = 1.0f});
    // Holds a pause and nothing else, so the target given to the sequence itself is its one link
    // to a.
    const TweenHandle targeted = tweens.Sequence({}, &a);
    tweens.AppendInterval(targeted, 1.0f);
    const TweenHandle untargeted = tweens.Sequence();
    tweens.Append(untargeted, tweens.LocalRotation(a, {.To = Vector3(0.0f, 0.0f, 90.0f), .Duration = 1.0f}));
    Run(0.25f);

    // The three are the scale tween, the position tween and the targeted sequence. The rotation
    // also acts on a but belongs to the untargeted sequence, so it is left running.
    EXPECT_EQ(tweens.KillTarget(a, true), 3);
    EXPECT_EQ(a.GetTransform().LocalScale(), Vector3(2.0f));
    EXPECT_EQ(a.GetTransform().LocalPosition(), Vector3(1.0f, 2.0f, 3.0f));
    // Of the ended tweens, the position one alone has a completion callback.
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tweens.IsActive(targeted));
    EXPECT_TRUE(tweens.IsActive(onB));
    EXPECT_TRUE(tweens.IsActive(untargeted)) << "tweens inside a sequence are the sequence's";
    // Nothing that targets a directly is left, so a second call ends none.
    EXPECT_EQ(tweens.KillTarget(a), 0);
}

// Covers two ways a target can vanish: at the end of a frame through Destroy, and at once from
// within the tween's own update callback.
TEST_F(Tweens, ATweenOnADestroyedTargetStopsWithoutCallingAnything) {
    GameObject& coin = GameObject::Create("coin");
    GameObject& label = GameObject::Create("label");
    int updates = 0;
    int completes = 0;
    const TweenHandle flight = tweens.LocalPosition(
        coin,
        {.To = Vector3(5.0f), .Duration = 1.0f, .OnUpdate = [&] { ++updates; }, .OnComplete = [&] { ++completes; }});
    int after = 0;
    const TweenHandle sequence = tweens.Sequence();
    tweens.Append(sequence, tweens.LocalScale(coin, {.To = Vector3(2.0f), .Duration = 0.5f}));
    // Placed at 0.5 s, after the tween on the coin, to show whether the timeline still gets there
    // once the coin is gone.
    tweens.AppendCallback(sequence, [&] { ++after; });
    // Destroys its own object from its update callback.
    TweenHandle self;
    self = tweens.LocalScale(label, {.To = Vector3(2.0f),
                                     .Duration = 1.0f,
                                     .OnUpdate =
                                         [&] {
                                             if (label.GetTransform().LocalScale().x > 1.5f)
                                                 GameObject::DestroyImmediate(&label);
                                         },
                                     .OnComplete = [&] { ++completes; }});
    Run(0.25f);
    GameObject::Destroy(&coin);
    runtime.Frame(Dt);  // still alive in this frame's tween phase; destroyed and released at its end
    // Taken after the frame that destroys the coin; from here on its tween may not report again.
    const int updatesAtDestroy = updates;
    Run(1.0f);  // the sanitizers would catch any write to the released transforms

    EXPECT_EQ(updates, updatesAtDestroy);
    // Neither the coin's nor the label's tween completes: losing the target is an end without a
    // callback.
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(tweens.IsActive(flight));
    EXPECT_FALSE(tweens.IsActive(self));
    EXPECT_EQ(after, 1) << "a sequence goes on past a child whose target is gone";
    EXPECT_FALSE(tweens.IsActive(sequence));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// A handle pairs a slot index with a generation, and both must match. Reusing a slot changes the
// generation, which makes older handles harmless to the new tween.
TEST_F(Tweens, HandlesStayInertAfterTheirSlotIsReused) {
    float value = 0.0f;
    const TweenHandle first = Float(value, {.To = 1.0f});
    EXPECT_TRUE(tweens.Kill(first));
    runtime.Frame(Dt);  // the slot is released at the end of the tween phase
    const TweenHandle second = Float(value, {.To = 1.0f});
    EXPECT_EQ(second.Index, first.Index);
    EXPECT_NE(second.Generation, first.Generation);
    EXPECT_FALSE(tweens.IsActive(first));
    EXPECT_FALSE(tweens.Kill(first, true));
    // A stale handle gets a zero duration and not that of the tween now in its slot.
    EXPECT_EQ(tweens.Duration(first), 0.0f);
    EXPECT_TRUE(tweens.IsActive(second));
    EXPECT_FALSE(tweens.IsActive(TweenHandle{}));

    // A sequence killed in the frame it was filled frees its tweens' slots once: tweens made in
    // them afterwards advance once per frame.
    const TweenHandle sequence = tweens.Sequence();
    tweens.Append(sequence, Float(value, {.To = 1.0f}));
    tweens.Append(sequence, Float(value, {.To = 1.0f}));
    tweens.Kill(sequence);
    runtime.Frame(Dt);
    // Sized up front so that the addresses the tweens take stay valid. Three matches the sequence
    // and its two tweens just killed.
    std::vector<float> reused(3, 0.0f);
    for (float& v : reused) Float(v, {.To = 1.0f, .Duration = 1.0f, .Ease = Ease::Linear});
    Run(0.5f);
    // Half a second of a linear 1 s tween gives 0.5; a tween advanced twice a frame would already
    // stand at 1.
    for (float v : reused) EXPECT_NEAR(v, 0.5f, 1e-4f);
}

TEST_F(Tweens, TransformColourAndIntegerTweensGoThroughTheirHelpers) {
    GameObject& bar = GameObject::Create("bar");
    // The shake: from +5 to -5 degrees, the start applied at once.
    tweens.LocalRotation(bar, {.To = Vector3(0.0f, 0.0f, -5.0f),
                               .From = Vector3(0.0f, 0.0f, 5.0f),
                               .Duration = 0.1f,
                               .Ease = Ease::Linear,
                               .Loops = 3});
    // The rotation is read back as Euler degrees, hence the tolerance.
    EXPECT_NEAR(ToEulerDegrees(bar.GetTransform().LocalRotation()).z, 5.0f, 1e-3f);
    // Overshoots its end on the way because of the ease; snapping rounds the written values,
    // overshoot included.
    tweens.LocalPositionX(bar, {.To = -300.0f, .Duration = 0.75f, .Ease = Ease::OutBack, .Snap = true});
    Color tint = Color::Clear();
    tweens.ColorOf(bar, tint, {.To = Color::White(), .Duration = 1.0f, .Ease = Ease::Linear});
    int score = 150;
    // An integer tween interpolates in between and rounds on writing, as the score below shows.
    int* s = &score;
    tweens.To(
        nullptr, [s] { return *s; }, [s](int v) { *s = v; }, {.To = 0, .Duration = 1.0f, .Ease = Ease::OutCubic});

    Run(0.5f);
    // A copy, so it still holds the half-way position when it is compared with the final one.
    const Vector3 p = bar.GetTransform().LocalPosition();
    EXPECT_EQ(p.x, std::round(p.x)) << "snapped to whole units";
    EXPECT_EQ(p.y, 0.0f) << "only x moves";
    EXPECT_NEAR(tint.a, 0.5f, 1e-4f);
    EXPECT_EQ(score, 19) << "150 - 150 * OutCubic(0.5) = 18.75, rounded";
    Run(0.5f);
    // Three restarting loops of 0.1 s ended long ago, and a restarting tween rests at its end
    // value.
    EXPECT_NEAR(ToEulerDegrees(bar.GetTransform().LocalRotation()).z, -5.0f, 1e-3f);
    EXPECT_EQ(p.y, bar.GetTransform().LocalPosition().y);
    EXPECT_EQ(bar.GetTransform().LocalPosition().x, -300.0f);
    EXPECT_EQ(tint, Color::White());
    EXPECT_EQ(score, 0);
}

// A refused creation returns an empty handle and a refused change returns false; in both cases an
// error is logged and the test goes on.
TEST_F(Tweens, BadRequestsAreRefusedWithAnError) {
    LogCapture capture;
    float value = 0.0f;
    EXPECT_TRUE(Float(value, {.To = 1.0f, .Duration = -1.0f}).IsNone());
    // NaN compares false with everything, so a plain test for a negative speed would let it
    // through.
    EXPECT_TRUE(Float(value, {.To = 1.0f, .Speed = NAN}).IsNone());
    const TweenHandle started = Float(value, {.To = 1.0f});
    const TweenHandle sequence = tweens.Sequence();
    const TweenHandle inside = Float(value, {.To = 1.0f});
    EXPECT_TRUE(tweens.Append(sequence, inside));
    EXPECT_FALSE(tweens.Append(sequence, inside)) << "in a sequence already";
    EXPECT_FALSE(tweens.Kill(inside)) << "killed with its sequence only";
    EXPECT_FALSE(tweens.Append(started, inside)) << "not a sequence";
    // Lets the first tween start, after which it can no longer be moved into a sequence.
    runtime.Frame(Dt);
    EXPECT_FALSE(tweens.Append(tweens.Sequence(), started)) << "started already";
    EXPECT_FALSE(tweens.AppendInterval(sequence, 1.0f)) << "the sequence has ended (it was empty)";
    {
        GameObject& gone = GameObject::Create("gone");
        GameObject::DestroyImmediate(&gone);
        EXPECT_TRUE(tweens.LocalScale(gone, {.To = Vector3(1.0f)}).IsNone());
    }
    // One error for each of the eight refusals above; the one Append that succeeds logs nothing.
    EXPECT_EQ(capture.Count(LogSeverity::Error), 8u);
}

// Warms the pools with one wave, then repeats the same load and requires the pool figures to stay
// put.
TEST_F(Tweens, AWarmGameMakesTweensWithoutGrowingThePools) {
    std::vector<float> values(64, 0.0f);
    int completes = 0;
    const auto wave = [&] {
        for (float& v : values) Float(v, {.To = 1.0f, .Duration = 0.1f, .OnComplete = [&completes] { ++completes; }});
        // Two loops of 0.05 s, so it is over within the 0.2 s run, as are the 0.1 s tweens.
        const TweenHandle sequence = tweens.Sequence({.Loops = 2});
        tweens.Append(sequence, Float(values[0], {.To = 2.0f, .Duration = 0.05f}));
        tweens.AppendCallback(sequence, [&completes] { ++completes; });
    };
    wave();
    Run(0.2f);
    // Taken once the first wave has ended, so its slots are free for the waves that follow.
    const TweenPoolStats warm = tweens.PoolStats();
    for (int i = 0; i < 20; ++i) {
        wave();
        Run(0.2f);
    }
    // A wave completes 64 tweens and calls the sequence's callback once in each of its two loops,
    // making 66; there are 21 waves with the first.
    EXPECT_EQ(completes, 21 * (64 + 2));
    const TweenPoolStats after = tweens.PoolStats();
    EXPECT_EQ(after.Slots, warm.Slots);
    EXPECT_EQ(after.SequenceItems, warm.SequenceItems);
    EXPECT_EQ(after.Reallocations, warm.Reallocations);
}

namespace {

// Gathers the values and callback counts of one run, so that two runs can be compared field by
// field.
struct Outcome {
    float A = 0.0f, B = 0.0f, C = 0.0f;
    Vector3 Scale{0.0f};
    int Starts = 0, Completes = 0, Callbacks = 0;
};

// Tweens with delays, loops, eases, a looping sequence and a real-time tween, played at `fps`.
Outcome Play(float fps, float seconds) {
    // Built inside the function, so each call starts from its own fresh runtime and tween system.
    Runtime runtime;
    TweenSystem tweens(runtime);
    Outcome out;
    GameObject& object = GameObject::Create("o");
    // The getters and setters write straight into the result through these pointers.
    float* a = &out.A;
    float* b = &out.B;
    float* c = &out.C;
    tweens.To(
        nullptr, [a] { return *a; }, [a](float v) { *a = v; },
        {.To = 1.0f,
         .Duration = 0.7f,
         .Ease = Ease::OutBack,
         .Loops = 3,
         .LoopType = LoopType::Yoyo,
         .Delay = 0.3f,
         .OnStart = [&out] { ++out.Starts; },
         .OnComplete = [&out] { ++out.Completes; }});
    // One pass takes 0.4 + 0.13 + 0.6 = 1.13 s, so two end at 2.26 s, with the callback at 0.53 s
    // and 1.66 s. The tween of A ends at 0.3 + 3 * 0.7 = 2.4 s, and that of B at 1.1 / 1.7, about
    // 0.65 s.
    const TweenHandle sequence = tweens.Sequence({.Loops = 2, .OnComplete = [&out] { ++out.Completes; }});
    tweens.Append(sequence, tweens.LocalScale(object, {.To = Vector3(2.0f), .Duration = 0.4f, .Ease = Ease::InExpo}));
    tweens.AppendInterval(sequence, 0.13f);
    tweens.AppendCallback(sequence, [&out] { ++out.Callbacks; });
    tweens.Append(sequence, tweens.To(
                                nullptr, [c] { return *c; }, [c](float v) { *c = v; },
                                {.To = -4.0f, .Duration = 0.6f, .Ease = Ease::InSine}));
    tweens.To(
        nullptr, [b] { return *b; }, [b](float v) { *b = v; },
        {.To = 3.0f, .Duration = 1.1f, .Ease = Ease::OutCubic, .RealTime = true, .Speed = 1.7f, .OnComplete = [&out] {
             ++out.Completes;
         }});
    runtime.RunFrames(static_cast<int>(std::lround(seconds * fps)), 1.0f / fps);
    // Copied out while the object still exists; the local runtime is gone once this function
    // returns.
    out.Scale = object.GetTransform().LocalScale();
    return out;
}

}  // namespace

// Mid-way values may differ by float rounding, as 20 and 144 steps add up to the second
// differently. Finished tweens must match exactly, because an end value is written as given.
TEST(TweenFrameRate, TheSameTweensEndInTheSameStateAt20And144Fps) {
    const Outcome slowMid = Play(20.0f, 1.0f);
    const Outcome fastMid = Play(144.0f, 1.0f);
    EXPECT_NEAR(slowMid.A, fastMid.A, 1e-3f);
    EXPECT_NEAR(slowMid.B, fastMid.B, 1e-3f);
    EXPECT_NEAR(slowMid.C, fastMid.C, 1e-3f);
    EXPECT_NEAR(slowMid.Scale.x, fastMid.Scale.x, 1e-3f);
    // At 1 s the sequence has passed its callback once, however many frames that took.
    EXPECT_EQ(slowMid.Callbacks, fastMid.Callbacks);

    // 4 s is past the end of everything in the set, the last being A at 2.4 s.
    const Outcome slow = Play(20.0f, 4.0f);
    const Outcome fast = Play(144.0f, 4.0f);
    // Three yoyo loops finish on a forward one, hence the end value and not the start.
    EXPECT_EQ(slow.A, 1.0f);
    EXPECT_EQ(fast.A, 1.0f);
    EXPECT_EQ(slow.B, fast.B);
    EXPECT_EQ(slow.C, -4.0f);
    EXPECT_EQ(fast.C, -4.0f);
    EXPECT_EQ(slow.Scale, fast.Scale);
    // OnStart belongs to the whole tween, so three loops still give one call.
    EXPECT_EQ(slow.Starts, 1);
    EXPECT_EQ(fast.Starts, 1);
    // One each for A, the sequence and B; the sequence's two loops count as one completion but
    // give two callbacks.
    EXPECT_EQ(slow.Completes, 3);
    EXPECT_EQ(fast.Completes, 3);
    EXPECT_EQ(slow.Callbacks, 2);
    EXPECT_EQ(fast.Callbacks, 2);
}
