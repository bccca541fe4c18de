#pragma once
// Tweens: values that move from a start to an end value over time along an ease, for
// user-interface motion (panels scaling in, coins flying, counters rolling, fades).
//
// The core is a tween of any value through a getter and a setter (To); the transform and
// colour helpers below are thin layers on it. A tween may name a target scene thing: it is
// then found by KillTarget, and once that target is destroyed the tween takes no further step
// and calls nothing (it ends without completing), so setters and callbacks may hold raw
// pointers to the target.
//
//   TweenHandle pulse = tweens.LocalScale(hand, {.To = rest * 0.6f, .Duration = 0.4f,
//                                               .Ease = Ease::InExpo, .Loops = -1,
//                                               .LoopType = LoopType::Yoyo});
//   tweens.Kill(pulse);  // or KillTarget(hand, /*complete*/ true)
//
// Timing. The system is a FrameSystem: the game adds it to its runtime by constructing it,
// and tweens advance in the systems' after-update phase, after the components' updates and the
// routines. A tween made during a frame starts in that frame's tween phase with no time
// elapsed (its start value set, OnStart called when it has no delay; a zero-length tween
// completes there), so a 1 s tween ends in the first frame at least 1 s later, like a routine's
// 1 s wait. The value at any moment depends only on the time elapsed, so tweens end in the same
// state at any frame rate; a tween started from another's OnComplete starts in that frame.
//
// Pooling. Tweens, sequences and sequence entries live in chunked pools that grow while a game
// warms up and never shrink; a slot is reused only after the frame's tween phase, under a new
// generation. Getters, setters and callbacks are kept in place (no std::function): a warm game
// allocates nothing per tween made, and Update allocates nothing.
//
// Re-entrancy. Callbacks may make, kill and complete tweens, including the one calling them:
// a kill asked for from inside the tween's own callbacks takes effect when that callback
// returns (with completion: the remaining way is played to the end first).

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenDef.h"
#include "engine/tween/TweenValue.h"

namespace Engine {

class GameObject;

// How big the pools are; Reallocations counts every growth of any of their containers, so a
// warm game can check that it stays constant.
struct TweenPoolStats {
    size_t Slots = 0;  // tweens and sequences, alive or free
    size_t SequenceItems = 0;  // entries of sequences (tweens, intervals, callbacks)
    size_t Reallocations = 0;
};

namespace TweenDetail {

inline constexpr uint32_t None = UINT32_MAX;
// Getters and setters must be trivially copyable (capture pointers and numbers, 16 bytes: two
// pointers): they are kept in place and are only ever called while the target lives.
inline constexpr size_t AccessorCapacity = 16;

struct Track;
struct Extra;
using ApplyFn = void (*)(Track& track, const Extra& extra, float t);  // t: normalised time

// Track::Flags.
namespace Flag {
inline constexpr uint16_t Dead = 1u << 0;  // ended; the slot waits for the end of the tween phase
inline constexpr uint16_t Fresh = 1u << 1;  // made this frame: no time passes in its first update
inline constexpr uint16_t Started = 1u << 2;  // the first loop has begun (start value read)
inline constexpr uint16_t RealTime = 1u << 3;
inline constexpr uint16_t Yoyo = 1u << 4;
inline constexpr uint16_t Snap = 1u << 5;
inline constexpr uint16_t HasFrom = 1u << 6;
inline constexpr uint16_t Nested = 1u << 7;  // played by a sequence
inline constexpr uint16_t Completed = 1u << 8;  // inside a sequence: at its end
inline constexpr uint16_t Advancing = 1u << 9;  // its own callbacks are running
inline constexpr uint16_t Ending = 1u << 10;  // completing: further kills change nothing
inline constexpr uint16_t KillRequested = 1u << 11;  // asked for from inside its callbacks
inline constexpr uint16_t CompleteRequested = 1u << 12;
inline constexpr uint16_t HasOnUpdate = 1u << 13;
inline constexpr uint16_t FirstPass = 1u << 14;  // a sequence's first pass includes its start
inline constexpr uint16_t HasTarget = 1u << 15;  // Extra::Life is set
}  // namespace Flag

// What a running tween reads every frame, in one cache line, so that the update streams through
// as little memory as it can; a one-component tween without a target reads nothing else.
struct alignas(64) Track {
    double Position = 0.0;  // own-clock seconds since its delay ended (negative during it); in a sequence: local time
    double End = 0.0;  // seconds of all its loops (+infinity when looping forever)
    float Speed = 1.0f;
    float InvDuration = 0.0f;  // 1 / the length of one loop (0 for a zero-length one)
    uint16_t Flags = 0;
    Engine::Ease Ease = DefaultEase;  // built into Apply as well
    uint8_t Kind = 0;  // 0 free, 1 tween, 2 sequence
    int32_t Loops = 1;  // -1: forever
    ApplyFn Apply = nullptr;  // eases the loop's normalised time and sets the value through Setter
    alignas(void*) unsigned char Setter[AccessorCapacity]{};
    float From0 = 0.0f;  // the first component's start and end value
    float To0 = 0.0f;
};
static_assert(sizeof(Track) == 64, "a track is one cache line");

// The rest of the per-frame state: the other components of the value and the target's life.
struct Extra {
    const LifeToken* Life = nullptr;
    float From[3]{};  // components 1..3
    float To[3]{};
    float Delay = 0.0f;
    float Duration = 0.0f;  // one loop
};

struct Slot {
    uint32_t Generation = 1;
    uint32_t Parent = None;  // the sequence holding this one
    const Object* Target = nullptr;
    std::shared_ptr<LifeToken> LifeOwner;
    void (*Capture)(Slot& slot, Track& track, Extra& extra) = nullptr;  // reads the start value through the getter
    alignas(void*) unsigned char Getter[AccessorCapacity]{};
    TweenCallback OnStart;
    TweenCallback OnUpdate;
    TweenCallback OnComplete;
    // Sequences only.
    uint32_t FirstItem = None;
    uint32_t LastItem = None;
    double Cursor = 0.0;  // local time already played
    double LastStart = 0.0;  // where Join places the next tween
};

// An entry of a sequence's timeline: a child tween or sequence, or a callback.
struct Item {
    double Start = 0.0;
    double Length = 0.0;
    uint32_t Child = None;
    uint32_t Next = None;
    uint32_t Prev = None;
    TweenCallback Callback;
};

// Fixed-size chunks: entries never move, so a callback that runs from one may make tweens
// (growing the pool) while it runs.
template <class T>
class Chunks {
public:
    static constexpr uint32_t Shift = 8;
    static constexpr uint32_t Size = 1u << Shift;
    T& operator[](uint32_t i) { return _chunks[i >> Shift][i & (Size - 1)]; }
    const T& operator[](uint32_t i) const { return _chunks[i >> Shift][i & (Size - 1)]; }
    [[nodiscard]] uint32_t Count() const { return static_cast<uint32_t>(_chunks.size()) * Size; }
    // Adds one chunk; true when the list of chunks itself had to grow as well.
    bool Grow() {
        const bool reallocated = _chunks.size() == _chunks.capacity();
        _chunks.push_back(std::make_unique<T[]>(Size));
        return reallocated;
    }

private:
    std::vector<std::unique_ptr<T[]>> _chunks;
};

// Sets the value at normalised time `t` of the loop. One instance per value type, setter, ease
// and snapping, so that a frame's update makes one call per tween with the ease inlined.
template <class T, class Setter, Engine::Ease E, bool Snap>
void ApplyThunk(Track& track, const Extra& extra, float t) {
    auto& setter = *std::launder(reinterpret_cast<Setter*>(track.Setter));
    const Components components{track.From0, track.To0, extra.From, extra.To};
    setter(Value<T>::Lerp(components, EaseValue(E, t), Snap));
}

// Indexed by ease, then (from EaseCount on) by ease with snapping.
template <class T, class Setter, size_t... E>
constexpr std::array<ApplyFn, 2 * sizeof...(E)> ApplyThunks(std::index_sequence<E...>) {
    return {&ApplyThunk<T, Setter, static_cast<Engine::Ease>(E), false>...,
            &ApplyThunk<T, Setter, static_cast<Engine::Ease>(E), true>...};
}

template <class T, class Getter>
void CaptureThunk(Slot& slot, Track& track, Extra& extra) {
    auto& getter = *std::launder(reinterpret_cast<Getter*>(slot.Getter));
    Value<T>::Store(getter(), track.From0, extra.From);
}

template <class Getter>
using ValueOf = std::remove_cvref_t<std::invoke_result_t<Getter&>>;

}  // namespace TweenDetail

class TweenSystem : public FrameSystem {
public:
    // Joins `runtime`'s frame (after-update phase). Declare it after the runtime: it leaves the
    // runtime when destroyed.
    explicit TweenSystem(Runtime& runtime);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // A tween of the value behind `getter` and `setter` (float, int, Vector2/3/4 or Color).
    // `target` (may be null) is what KillTarget matches and whose destruction stops the tween.
    // Gives the none handle, with an error logged, for a bad definition or a destroyed target.
    template <class Getter, class Setter>
    TweenHandle To(const Object* target, Getter getter, Setter setter, TweenDef<TweenDetail::ValueOf<Getter>> def);

    // Transform helpers; the target is the object. Rotations are Euler angles in degrees,
    // mixed per axis (so 0 to 360 turns once round); a start read from the object is
    // ToEulerDegrees of its rotation, which may be another triple for the same rotation than
    // the one last set: give From where the way round matters.
    TweenHandle LocalPosition(GameObject& object, TweenDef<Vector3> def);
    TweenHandle Position(GameObject& object, TweenDef<Vector3> def);
    TweenHandle LocalPositionX(GameObject& object, TweenDef<float> def);
    TweenHandle LocalPositionY(GameObject& object, TweenDef<float> def);
    TweenHandle LocalScale(GameObject& object, TweenDef<Vector3> def);
    TweenHandle LocalRotation(GameObject& object, TweenDef<Vector3> eulerDegrees);
    TweenHandle Rotation(GameObject& object, TweenDef<Vector3> eulerDegrees);
    // A colour that belongs to `owner` (a component's tint); the target is the owner.
    TweenHandle ColorOf(Object& owner, Color& color, TweenDef<Color> def);

    // An empty sequence; fill it in the same frame, before the tween phase (after it has
    // started, entries are refused). `target` as for To. Its callback entries are called when
    // its play passes them, forwards or (in a Yoyo loop) backwards; one at the very start also
    // on its first play and at every restart.
    TweenHandle Sequence(SequenceDef def = {}, const Object* target = nullptr);
    // Appends `tween` at the sequence's end; the tween leaves the system's own list and plays on
    // the sequence's timeline (killed with it). A tween that has started, or is in a sequence
    // already, is refused.
    bool Append(TweenHandle sequence, TweenHandle tween);
    // Places `tween` where the last appended or inserted tween starts.
    bool Join(TweenHandle sequence, TweenHandle tween);
    bool Insert(TweenHandle sequence, float atSeconds, TweenHandle tween);
    bool AppendInterval(TweenHandle sequence, float seconds);
    bool AppendCallback(TweenHandle sequence, TweenCallback callback);
    bool InsertCallback(TweenHandle sequence, float atSeconds, TweenCallback callback);

    // Ends a tween or sequence. With `complete`, it first jumps to its end: the end value is
    // set and OnUpdate then OnComplete are called (a sequence plays its remaining entries in
    // order); a tween that loops forever ends at the end of the loop it is in. Without, it
    // stops where it is and calls nothing. False for an inert handle or a tween inside a
    // sequence (kill the sequence).
    bool Kill(TweenHandle handle, bool complete = false);
    // Kills every tween and sequence whose target is `target` (not the tweens inside
    // sequences); gives how many.
    int KillTarget(const Object& target, bool complete = false);
    void KillAll(bool complete = false);

    [[nodiscard]] bool IsActive(TweenHandle handle) const;
    // Seconds of one loop: a tween's duration, a sequence's length so far. 0 for inert handles.
    [[nodiscard]] float Duration(TweenHandle handle) const;
    // Tweens and sequences that are running or waiting (not counting those inside sequences).
    [[nodiscard]] size_t ActiveCount() const { return _rootCount; }
    [[nodiscard]] TweenPoolStats PoolStats() const;

    // Advances every tween: game-time tweens by `gameDelta`, real-time ones by `realDelta`.
    // The frame calls it through AfterUpdate; benchmarks and tools may call it directly.
    void Update(float gameDelta, float realDelta);
    void AfterUpdate(float deltaTime) override;

private:
    using Track = TweenDetail::Track;
    using Slot = TweenDetail::Slot;
    using Item = TweenDetail::Item;
    using Extra = TweenDetail::Extra;

    struct Common {
        float Duration;
        Engine::Ease Ease;
        int Loops;
        Engine::LoopType LoopType;
        float Delay;
        bool RealTime;
        float Speed;
        bool Snap;
    };
    template <class T>
    static Common CommonOf(const TweenDef<T>& def) {
        return {def.Duration, def.Ease, def.Loops, def.LoopType, def.Delay, def.RealTime, def.Speed, def.Snap};
    }

    // Checks the settings and takes a slot; None (logged) when they are unusable.
    uint32_t Create(uint8_t kind, const Object* target, const Common& common, const char* what);
    void TakeCallbacks(uint32_t index, TweenCallback& onStart, TweenCallback& onUpdate, TweenCallback& onComplete);
    [[nodiscard]] TweenHandle HandleOf(uint32_t index) const;
    [[nodiscard]] uint32_t Resolve(TweenHandle handle) const;  // None when inert
    uint32_t TakeSlot();
    uint32_t TakeItem();
    bool AddItem(TweenHandle sequence, double start, bool atEnd, TweenHandle tween, TweenCallback* callback,
                 const char* operation);
    [[nodiscard]] uint32_t OpenSequence(TweenHandle sequence, const char* operation);

    // The slow paths of a frame, with the time elapsed since the delay ended (0 or more).
    void AdvanceTween(uint32_t index, double elapsed);
    void AdvanceSequence(uint32_t index, double elapsed);
    void StartNode(uint32_t index, uint32_t root);
    void RenderTween(uint32_t index, double elapsed, bool forward);
    bool SeekChild(uint32_t child, double local, bool forward, bool silent, uint32_t root);
    bool MoveSequence(uint32_t index, double to, bool forward, bool silent, uint32_t root);
    bool Pass(uint32_t index, double from, double to, bool forward, bool inclusive, bool silent, uint32_t root);
    bool JumpChildren(uint32_t index, bool toEnd, uint32_t root);
    [[nodiscard]] bool NeedsSeek(uint32_t child, double local, bool forward) const;
    [[nodiscard]] bool Halted(uint32_t root) const;
    [[nodiscard]] bool TargetGone(uint32_t index) const;
    [[nodiscard]] bool HasRun(uint32_t index) const;
    bool Call(TweenCallback& callback, uint32_t root);
    void FinishKill(uint32_t index);
    void CompleteNow(uint32_t index);
    void Retire(uint32_t index);
    void Release(uint32_t index);
    void Compact();
    void Count(bool reallocated) { _reallocations += reallocated ? 1 : 0; }
    template <class V>
    void PushCounted(std::vector<V>& list, V value) {
        Count(list.size() == list.capacity());
        list.push_back(value);
    }

    const FrameTime& _time;  // its runtime's
    TweenDetail::Chunks<Track> _tracks;
    TweenDetail::Chunks<TweenDetail::Extra> _extras;
    TweenDetail::Chunks<Slot> _slots;
    TweenDetail::Chunks<Item> _items;
    std::vector<uint32_t> _freeSlots;
    std::vector<uint32_t> _freeItems;
    std::vector<uint32_t> _active;  // the system's own tweens and sequences, in the order made
    uint32_t _slotCount = 0;  // slots ever handed out (the pool's high-water mark)
    uint32_t _itemCount = 0;
    size_t _rootCount = 0;
    size_t _reallocations = 0;
    uint64_t _lastUpdateFrame = 0;
    bool _updating = false;
    bool _needsCompact = false;
};

// --- Template definitions ------------------------------------------------------------------------

template <class Getter, class Setter>
TweenHandle TweenSystem::To(const Object* target, Getter getter, Setter setter,
                            TweenDef<TweenDetail::ValueOf<Getter>> def) {
    using T = TweenDetail::ValueOf<Getter>;
    static_assert(TweenDetail::Value<T>::Supported,
                  "tweened values are float, int, Vector2, Vector3, Vector4 or Color");
    static_assert(std::is_invocable_v<Setter&, T>, "the setter must take the getter's value type");
    static_assert(sizeof(Getter) <= TweenDetail::AccessorCapacity && sizeof(Setter) <= TweenDetail::AccessorCapacity,
                  "getter or setter captures too much: capture a pointer (at most 16 bytes)");
    static_assert(std::is_trivially_copyable_v<Getter> && std::is_trivially_copyable_v<Setter> &&
                      std::is_trivially_destructible_v<Getter> && std::is_trivially_destructible_v<Setter>,
                  "getters and setters are kept in place: capture pointers and numbers, not owning objects");
    static_assert(alignof(Getter) <= alignof(void*) && alignof(Setter) <= alignof(void*), "over-aligned accessor");

    const uint32_t index = Create(1, target, CommonOf(def), "tween");
    if (index == TweenDetail::None) return {};
    Track& track = _tracks[index];
    TweenDetail::Extra& extra = _extras[index];
    Slot& slot = _slots[index];
    ::new (static_cast<void*>(track.Setter)) Setter(std::move(setter));
    ::new (static_cast<void*>(slot.Getter)) Getter(std::move(getter));
    static constexpr auto Thunks = TweenDetail::ApplyThunks<T, Setter>(std::make_index_sequence<EaseCount>());
    const bool snap = (track.Flags & TweenDetail::Flag::Snap) != 0;
    track.Apply = Thunks[static_cast<size_t>(track.Ease) + (snap ? EaseCount : 0)];
    slot.Capture = &TweenDetail::CaptureThunk<T, Getter>;
    TweenDetail::Value<T>::Store(def.To, track.To0, extra.To);
    TakeCallbacks(index, def.OnStart, def.OnUpdate, def.OnComplete);
    if (def.From) {
        TweenDetail::Value<T>::Store(*def.From, track.From0, extra.From);
        track.Flags |= TweenDetail::Flag::HasFrom;
        track.Apply(track, extra, 0.0f);
    }
    return HandleOf(index);
}

}  // namespace Engine
