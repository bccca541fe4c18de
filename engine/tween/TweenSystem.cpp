/*
 * Animates values over time, alone or on a shared timeline, from pooled slots that callers reach
 * through generation-checked handles. Create fills a slot and lists it in _active; once a frame
 * Update moves the clock of each listed root, then applies the value directly or hands over to
 * AdvanceTween or AdvanceSequence. A sequence drives its children through MoveSequence, Pass and
 * SeekChild, so a nested child has no clock of its own. Callbacks may make or kill tweens in
 * mid-pass: Retire only marks a slot dead, and Compact releases it after the pass. A sequence has
 * to be filled before its clock moves.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

using namespace TweenDetail;

namespace {

// Kinds start at 1 because 0 marks a released slot, which Resolve and Compact test for.
constexpr uint8_t KindTween = 1;
constexpr uint8_t KindSequence = 2;
// As an End, infinity makes every "elapsed >= End" test false, so an endless tween needs no branch
// of its own there.
constexpr double Forever = std::numeric_limits<double>::infinity();
// A very short looping sequence could owe thousands of loops after one long frame; past this
// many, the oldest loops are skipped rather than played (their callbacks are not called).
constexpr int64_t MaxLoopsPerMove = 1000;

// Rejects negative numbers, infinities and NaN, any of which would spoil a clock that is built up
// by addition.
bool Usable(float seconds) { return std::isfinite(seconds) && seconds >= 0.0f; }

// Derives the playback numbers from the length of one loop, and has to run again whenever the
// length or Loops changes. With a length of 0.5 and 3 loops, InvDuration is 2 and End is 1.5. A
// zero length gets an InvDuration of 0, which avoids a division by zero; its End is 0, so it is
// over as soon as it starts.
void SetLength(Track& track, Extra& extra, double length) {
    extra.Duration = static_cast<float>(length);
    track.InvDuration = length > 0.0 ? static_cast<float>(1.0 / length) : 0.0f;
    if (track.Loops < 0 && length <= 0.0) track.Loops = 1;  // an empty loop cannot repeat forever
    track.End = track.Loops < 0 ? Forever : length * track.Loops;
}

}  // namespace

// Starting from the current frame number makes a tween created in this same frame count as made
// after the pass: Create does not mark it Fresh.
TweenSystem::TweenSystem(Runtime& runtime) : _time(runtime.Context().Time), _lastUpdateFrame(_time.FrameCount()) {
    runtime.AddSystem(*this);
}

// FrameSystem's destructor leaves the runtime, if it is still there.
TweenSystem::~TweenSystem() = default;

// Passes both clocks on, since each tween chooses between game time and real time by its RealTime
// flag.
void TweenSystem::AfterUpdate(float deltaTime) { Update(deltaTime, _time.UnscaledDeltaTime()); }

// --- Making tweens --------------------------------------------------------------------------------

uint32_t TweenSystem::TakeSlot() {
    // Released slots are used again before new ones. Their Generation has moved on since, so old
    // handles to the same index do not match the new tween.
    if (!_freeSlots.empty()) {
        const uint32_t index = _freeSlots.back();
        _freeSlots.pop_back();
        return index;
    }
    // _tracks, _extras and _slots share one index and must grow together. Callers hold references
    // into them while callbacks make more tweens, so growth must leave existing elements where
    // they are.
    if (_slotCount == _tracks.Count()) {
        Count(_tracks.Grow());
        Count(_extras.Grow());
        Count(_slots.Grow());
        _reallocations += 3;  // the new chunks
        // The free list can then take every slot back without growing.
        if (_freeSlots.capacity() < _tracks.Count()) {
            _freeSlots.reserve(_tracks.Count());
            Count(true);
        }
    }
    return _slotCount++;
}

// Works as TakeSlot does, for sequence entries. Reserving the free list here lets Release hand
// entries back without allocating.
uint32_t TweenSystem::TakeItem() {
    if (!_freeItems.empty()) {
        const uint32_t index = _freeItems.back();
        _freeItems.pop_back();
        return index;
    }
    if (_itemCount == _items.Count()) {
        Count(_items.Grow());
        Count(true);
        if (_freeItems.capacity() < _items.Count()) {
            _freeItems.reserve(_items.Count());
            Count(true);
        }
    }
    return _itemCount++;
}

// Checks everything before it takes a slot, so a refusal leaves the pools untouched and returns
// None. A speed of 0 is accepted: such a tween keeps its clock where it is until it is killed.
uint32_t TweenSystem::Create(uint8_t kind, const Object* target, const Common& common, const char* what) {
    if (target && !target->IsAlive()) {
        Log::Error(
            fmt::format("TweenSystem: the target of a new {} is already destroyed: tween only live objects", what));
        return None;
    }
    if (!Usable(common.Duration) || !Usable(common.Delay) || !Usable(common.Speed)) {
        Log::Error(
            fmt::format("TweenSystem: a {} needs a duration, delay and speed of 0 or more (got {}, {}, {}): "
                        "nothing was made",
                        what, common.Duration, common.Delay, common.Speed));
        return None;
    }
    const uint32_t index = TakeSlot();
    Track& track = _tracks[index];
    Extra& extra = _extras[index];
    Slot& slot = _slots[index];
    // The delay is the negative part of the clock, and playback begins when Position reaches 0.
    // Speed scales the delay too: a delay of 1 at speed 2 is over after half a second.
    track.Position = -static_cast<double>(common.Delay);
    extra.Delay = common.Delay;
    track.Speed = common.Speed;
    // Any negative count becomes -1 and 0 becomes 1. This comes before SetLength, which reads
    // Loops to work out End.
    track.Loops = common.Loops < 0 ? -1 : std::max(common.Loops, 1);
    SetLength(track, extra, common.Duration);
    track.Ease = common.Ease;
    track.Kind = kind;
    // Whoever makes a tween must set Apply before the next pass, because playback calls it without
    // a null check. Sequences do not use it.
    track.Apply = nullptr;
    track.Flags = 0;
    // Made during a frame, before or inside the tween phase: its clock starts with this frame.
    if (_updating || _time.FrameCount() != _lastUpdateFrame) track.Flags |= Flag::Fresh;
    if (common.RealTime) track.Flags |= Flag::RealTime;
    if (common.LoopType == LoopType::Yoyo) track.Flags |= Flag::Yoyo;
    if (common.Snap) track.Flags |= Flag::Snap;
    track.From0 = track.To0 = 0.0f;
    // A reused slot still holds the previous tween's numbers, as Release does not clear them; the
    // same goes for Cursor and LastStart below.
    std::fill(std::begin(extra.From), std::end(extra.From), 0.0f);
    std::fill(std::begin(extra.To), std::end(extra.To), 0.0f);
    slot.Parent = None;
    slot.Target = target;
    // The slot keeps hold of the target's life record until Release, so Alive can still be read
    // after the target is destroyed. The pointer in extra lets the per-frame test run without
    // touching the slot.
    slot.LifeOwner = target ? target->Life() : nullptr;
    extra.Life = slot.LifeOwner.get();
    if (target) track.Flags |= Flag::HasTarget;
    slot.Capture = nullptr;
    slot.FirstItem = slot.LastItem = None;
    slot.Cursor = 0.0;
    slot.LastStart = 0.0;
    PushCounted(_active, index);
    // Counts live tweens that are not nested: AddItem takes one off when a sequence adopts it, and
    // Retire when a root ends.
    ++_rootCount;
    return index;
}

void TweenSystem::TakeCallbacks(uint32_t index, TweenCallback& onStart, TweenCallback& onUpdate,
                                TweenCallback& onComplete) {
    Slot& slot = _slots[index];
    slot.OnStart = std::move(onStart);
    slot.OnUpdate = std::move(onUpdate);
    slot.OnComplete = std::move(onComplete);
    // Mirrors the callback in a flag, so that Update can tell from the track alone whether the
    // short path is allowed.
    if (slot.OnUpdate) _tracks[index].Flags |= Flag::HasOnUpdate;
}

TweenHandle TweenSystem::HandleOf(uint32_t index) const { return {index, _slots[index].Generation}; }

// Turns a handle into a slot index, or None once the tween has ended. Retire raises Generation, so
// after slot 5 at generation 2 ends, the handle {5, 2} fails here even when slot 5 is in use
// again. The range check has to come first, as it guards the lookups that follow.
uint32_t TweenSystem::Resolve(TweenHandle handle) const {
    if (handle.Index >= _slotCount) return None;
    if (_slots[handle.Index].Generation != handle.Generation) return None;
    const Track& track = _tracks[handle.Index];
    if (track.Kind == 0 || (track.Flags & Flag::Dead)) return None;
    return handle.Index;
}

// --- Typed helpers: getters and setters over a transform or a colour -----------------------------

TweenHandle TweenSystem::LocalPosition(GameObject& object, TweenDef<Vector3> def) {
    // The lambdas below hold a bare pointer. Passing the object as the target is what protects it:
    // playback tests that the target is alive before it reads the start value or applies a new
    // one. The other transform helpers rely on the same rule.
    Transform* t = &object.GetTransform();
    return To(
        &object, [t] { return t->LocalPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, std::move(def));
}

TweenHandle TweenSystem::Position(GameObject& object, TweenDef<Vector3> def) {
    Transform* t = &object.GetTransform();
    return To(
        &object, [t] { return t->Position(); }, [t](Vector3 v) { t->SetPosition(v); }, std::move(def));
}

namespace {
// One component of an object's local position (0 = x, 1 = y).
template <int Axis>
TweenHandle LocalPositionAxis(TweenSystem& system, GameObject& object, TweenDef<float> def) {
    Transform* t = &object.GetTransform();
    return system.To(
        &object, [t] { return t->LocalPosition()[Axis]; },
        [t](float value) {
            // Reads the position afresh at each write and changes one component, so an X tween and
            // a Y tween can run on the same object without undoing each other.
            Vector3 p = t->LocalPosition();
            p[Axis] = value;
            t->SetLocalPosition(p);
        },
        std::move(def));
}
}  // namespace

TweenHandle TweenSystem::LocalPositionX(GameObject& object, TweenDef<float> def) {
    return LocalPositionAxis<0>(*this, object, std::move(def));
}

TweenHandle TweenSystem::LocalPositionY(GameObject& object, TweenDef<float> def) {
    return LocalPositionAxis<1>(*this, object, std::move(def));
}

TweenHandle TweenSystem::LocalScale(GameObject& object, TweenDef<Vector3> def) {
    Transform* t = &object.GetTransform();
    return To(
        &object, [t] { return t->LocalScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, std::move(def));
}

TweenHandle TweenSystem::LocalRotation(GameObject& object, TweenDef<Vector3> eulerDegrees) {
    Transform* t = &object.GetTransform();
    // The tween works on Euler angles: the rotation is converted to degrees when read and back to
    // a rotation at each write.
    return To(
        &object, [t] { return ToEulerDegrees(t->LocalRotation()); },
        [t](Vector3 v) { t->SetLocalRotation(EulerDegrees(v)); }, std::move(eulerDegrees));
}

TweenHandle TweenSystem::Rotation(GameObject& object, TweenDef<Vector3> eulerDegrees) {
    Transform* t = &object.GetTransform();
    return To(
        &object, [t] { return ToEulerDegrees(t->Rotation()); }, [t](Vector3 v) { t->SetRotation(EulerDegrees(v)); },
        std::move(eulerDegrees));
}

TweenHandle TweenSystem::ColorOf(Object& owner, Color& color, TweenDef<Color> def) {
    // Only the owner's life is checked, so the colour must live at least as long as the owner, for
    // instance as one of its members.
    Color* c = &color;
    return To(
        &owner, [c] { return *c; }, [c](Color v) { *c = v; }, std::move(def));
}

// --- Sequences ------------------------------------------------------------------------------------

TweenHandle TweenSystem::Sequence(SequenceDef def, const Object* target) {
    // A sequence starts with no length and grows as entries are added.
    const Common common{0.0f, Ease::Linear, def.Loops, def.LoopType, def.Delay, def.RealTime, def.Speed, false};
    const uint32_t index = Create(KindSequence, target, common, "sequence");
    if (index == None) return {};
    TakeCallbacks(index, def.OnStart, def.OnUpdate, def.OnComplete);
    return HandleOf(index);
}

// The common gate for every call that adds to a sequence. It logs which rule was broken under the
// caller's name and returns None.
uint32_t TweenSystem::OpenSequence(TweenHandle sequence, const char* operation) {
    const uint32_t index = Resolve(sequence);
    if (index == None) {
        Log::Error(fmt::format("TweenSystem::{}: the sequence has ended or was killed (inert handle)", operation));
        return None;
    }
    const Track& track = _tracks[index];
    if (track.Kind != KindSequence) {
        Log::Error(
            fmt::format("TweenSystem::{}: the handle is a tween, not a sequence: make one with Sequence()", operation));
        return None;
    }
    // The parent copied this sequence's End when it was added, so later entries would not fit the
    // place it was given. The refusal also rules out cycles: once A is inside B, nothing can be
    // added to A, B included.
    if (track.Flags & Flag::Nested) {
        Log::Error(fmt::format("TweenSystem::{}: the sequence is inside another sequence: fill it before adding it",
                               operation));
        return None;
    }
    // Playback walks the entry list while callbacks run, so the list must not change once the
    // sequence has run.
    if (HasRun(index)) {
        Log::Error(fmt::format("TweenSystem::{}: the sequence has started: fill a sequence in the frame it is made",
                               operation));
        return None;
    }
    return index;
}

// Places either a tween or a callback at a time on the sequence: a non-null callback means a
// callback entry, and the tween handle is then ignored. With atEnd the given start is replaced by
// the current length.
bool TweenSystem::AddItem(TweenHandle sequence, double start, bool atEnd, TweenHandle tween, TweenCallback* callback,
                          const char* operation) {
    const uint32_t owner = OpenSequence(sequence, operation);
    if (owner == None) return false;
    Track& track = _tracks[owner];
    Extra& extra = _extras[owner];
    Slot& slot = _slots[owner];
    if (atEnd) start = extra.Duration;
    if (!std::isfinite(start) || start < 0.0) {
        Log::Error(fmt::format("TweenSystem::{}: the time {} is not 0 or more seconds", operation, start));
        return false;
    }
    uint32_t child = None;
    if (!callback) {
        child = Resolve(tween);
        const char* refusal = nullptr;
        if (child == None)
            refusal = "the tween has ended or was killed (inert handle)";
        else if (child == owner)
            refusal = "a sequence cannot hold itself";
        else if (_tracks[child].Flags & Flag::Nested)
            refusal = "the tween is in a sequence already";
        else if (HasRun(child))
            refusal = "the tween has started: add tweens to a sequence in the frame they are made";
        if (refusal) {
            Log::Error(fmt::format("TweenSystem::{}: {}", operation, refusal));
            return false;
        }
    }

    // Every refusal is behind us at this point, so a failed call uses up no entry and leaves the
    // child as it was.
    const uint32_t itemIndex = TakeItem();
    Item& item = _items[itemIndex];
    item.Start = start;
    item.Length = 0.0;
    item.Child = child;
    item.Next = None;
    item.Prev = slot.LastItem;
    if (callback) {
        item.Callback = std::move(*callback);
    } else {
        Track& childTrack = _tracks[child];
        Extra& childExtra = _extras[child];
        if (childTrack.Loops < 0) {
            Log::Warning(
                fmt::format("TweenSystem::{}: a tween looping forever plays once inside a sequence: loop the "
                            "sequence instead",
                            operation));
            childTrack.Loops = 1;
            // End was infinite until now; it must be finite before it is copied into the entry's
            // Length below.
            SetLength(childTrack, childExtra, childExtra.Duration);
        }
        // The delay becomes part of its place; the sequence's clock drives it from now on.
        item.Start = start + childExtra.Delay;
        // With a sequence 2 seconds long and a child of 1 second with a delay of 0.5, the entry
        // starts at 2.5 and the sequence grows to 3.5. The delay is zeroed so that it is not
        // counted again.
        childExtra.Delay = 0.0f;
        childTrack.Position = 0.0;
        childTrack.Flags = static_cast<uint16_t>((childTrack.Flags | Flag::Nested) & ~Flag::Fresh);
        // End covers all the loops of the child, so a looping child takes up its whole playing
        // time on the timeline.
        item.Length = childTrack.End;
        _slots[child].Parent = owner;
        // Holds the place before the child's delay was added, so Join lines up with where the last
        // tween was put, not with where it begins to move. Callbacks and intervals leave it alone.
        slot.LastStart = start;
        --_rootCount;
        _needsCompact = true;  // leaves the system's own list at the end of the tween phase
    }
    if (slot.LastItem != None)
        _items[slot.LastItem].Next = itemIndex;
    else
        slot.FirstItem = itemIndex;
    slot.LastItem = itemIndex;
    // The length can only grow: an entry inserted inside the present length leaves it unchanged.
    SetLength(track, extra, std::max<double>(extra.Duration, item.Start + item.Length));
    return true;
}

bool TweenSystem::Append(TweenHandle sequence, TweenHandle tween) {
    return AddItem(sequence, 0.0, true, tween, nullptr, "Append");
}

// A bad handle gives time 0 here, and AddItem then resolves it again and reports the error.
bool TweenSystem::Join(TweenHandle sequence, TweenHandle tween) {
    const uint32_t owner = Resolve(sequence);
    const double at = owner == None ? 0.0 : _slots[owner].LastStart;
    return AddItem(sequence, at, false, tween, nullptr, "Join");
}

bool TweenSystem::Insert(TweenHandle sequence, float atSeconds, TweenHandle tween) {
    return AddItem(sequence, atSeconds, false, tween, nullptr, "Insert");
}

bool TweenSystem::AppendInterval(TweenHandle sequence, float seconds) {
    const uint32_t owner = OpenSequence(sequence, "AppendInterval");
    if (owner == None) return false;
    if (!Usable(seconds)) {
        Log::Error(fmt::format("TweenSystem::AppendInterval: the interval {} is not 0 or more seconds", seconds));
        return false;
    }
    // A gap needs no entry of its own: it only moves the end, which is where the next Append goes.
    SetLength(_tracks[owner], _extras[owner], static_cast<double>(_extras[owner].Duration) + seconds);
    return true;
}

bool TweenSystem::AppendCallback(TweenHandle sequence, TweenCallback callback) {
    return AddItem(sequence, 0.0, true, {}, &callback, "AppendCallback");
}

bool TweenSystem::InsertCallback(TweenHandle sequence, float atSeconds, TweenCallback callback) {
    return AddItem(sequence, atSeconds, false, {}, &callback, "InsertCallback");
}

// --- Ending tweens --------------------------------------------------------------------------------

bool TweenSystem::Kill(TweenHandle handle, bool complete) {
    const uint32_t index = Resolve(handle);
    if (index == None) return false;
    Track& track = _tracks[index];
    if (track.Flags & Flag::Nested) {
        Log::Error("TweenSystem::Kill: the tween plays inside a sequence: kill the sequence");
        return false;
    }
    if (track.Flags & Flag::Ending) return true;
    if (track.Flags & Flag::Advancing) {
        // Inside one of its own callbacks: it ends when that callback returns.
        track.Flags |= Flag::KillRequested;
        if (complete) track.Flags |= Flag::CompleteRequested;
        return true;
    }
    if (complete) CompleteNow(index);
    Retire(index);
    return true;
}

// Ends the root tweens and sequences made for this target. A nested tween is passed over, since
// Kill would refuse it. The count includes those killed from inside their own callback, which end
// a little later.
int TweenSystem::KillTarget(const Object& target, bool complete) {
    int killed = 0;
    // Tweens made by the callbacks of those being completed are new: they are left running.
    const size_t count = _active.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = _active[i];
        const Track& track = _tracks[index];
        if (track.Flags & (Flag::Dead | Flag::Nested)) continue;
        const Slot& slot = _slots[index];
        // A destroyed target's tweens are ending anyway, and its address may be in use again.
        if (slot.Target != &target || !slot.LifeOwner || !slot.LifeOwner->Alive) continue;
        if (Kill(HandleOf(index), complete)) ++killed;
    }
    return killed;
}

// Nested children need no Kill of their own, because retiring a root sequence retires them too.
// The size is read beforehand, so tweens made by completion callbacks survive.
void TweenSystem::KillAll(bool complete) {
    const size_t count = _active.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = _active[i];
        if (_tracks[index].Flags & (Flag::Dead | Flag::Nested)) continue;
        Kill(HandleOf(index), complete);
    }
}

// Carries out a kill that was put off while the tween was advancing, and also ends one whose
// target died in mid-frame. Completion is left out when the target is gone, as there is nothing to
// write to.
void TweenSystem::FinishKill(uint32_t index) {
    Track& track = _tracks[index];
    track.Flags &= static_cast<uint16_t>(~Flag::Advancing);
    if (track.Flags & Flag::Dead) return;
    if ((track.Flags & Flag::KillRequested) && (track.Flags & Flag::CompleteRequested) && !TargetGone(index))
        CompleteNow(index);
    Retire(index);
}

// Brings a tween to its end at once, with the callbacks it still owes. One that is still in its
// delay is started first, so it has a start value and OnStart comes before OnComplete. The caller
// retires it afterwards, even when this returns early.
void TweenSystem::CompleteNow(uint32_t index) {
    Track& track = _tracks[index];
    Extra& extra = _extras[index];
    Slot& slot = _slots[index];
    track.Flags |= Flag::Ending;
    if (TargetGone(index)) return;
    if (!(track.Flags & Flag::Started)) {
        StartNode(index, index);
        if (Halted(index)) return;
    }
    if (track.Loops < 0) {
        // Looping forever: it ends at the end of the loop it is in.
        const double elapsed = std::max(track.Position, 0.0);
        const double loop = extra.Duration > 0.0f ? std::floor(elapsed / extra.Duration) : 0.0;
        // With a duration of 2 and a clock at 5, loop number 2 is playing; Loops becomes 3 and End
        // becomes 6.
        track.Loops = static_cast<int32_t>(std::min(loop + 1.0, static_cast<double>(INT32_MAX)));
        SetLength(track, extra, extra.Duration);
    }
    if (track.Kind == KindTween)
        RenderTween(index, track.End, true);
    else if (!MoveSequence(index, track.End, true, false, index))
        return;
    track.Position = track.End;
    if ((track.Flags & Flag::HasOnUpdate) && !Call(slot.OnUpdate, index)) return;
    Call(slot.OnComplete, index);
}

// Marks a tween dead without freeing anything, because one of its callbacks may be running. A
// sequence takes its children with it; they are not subtracted from _rootCount, since AddItem
// already did that. A second call does nothing.
void TweenSystem::Retire(uint32_t index) {
    Track& track = _tracks[index];
    if (track.Flags & Flag::Dead) return;
    track.Flags |= Flag::Dead;
    ++_slots[index].Generation;  // every handle to it is inert from now on
    if (!(track.Flags & Flag::Nested)) --_rootCount;
    if (track.Kind == KindSequence)
        for (uint32_t i = _slots[index].FirstItem; i != None; i = _items[i].Next)
            if (_items[i].Child != None) Retire(_items[i].Child);
    _needsCompact = true;
}

// Runs only at the end of the tween phase, when no callback of the slot can still be running.
void TweenSystem::Release(uint32_t index) {
    Track& track = _tracks[index];
    Slot& slot = _slots[index];
    for (uint32_t i = slot.FirstItem; i != None;) {
        Item& item = _items[i];
        // Read before the entry goes on the free list, from where it may be handed out again.
        const uint32_t next = item.Next;
        // Compact skips nested children, so this is where their slots are given back.
        if (item.Child != None) Release(item.Child);
        item.Callback.Reset();
        item.Child = None;
        _freeItems.push_back(i);  // reserved to the pool's size: never grows
        i = next;
    }
    slot.FirstItem = slot.LastItem = None;
    slot.OnStart.Reset();
    slot.OnUpdate.Reset();
    slot.OnComplete.Reset();
    slot.LifeOwner.reset();
    slot.Target = nullptr;
    slot.Capture = nullptr;
    slot.Parent = None;
    track.Kind = 0;
    track.Flags = 0;
    track.Apply = nullptr;
    _extras[index].Life = nullptr;
    _freeSlots.push_back(index);  // reserved to the pool's size: never grows
}

// Packs the list in place and keeps its order: if 3 is dead, 7 is live and 9 is nested, [3, 7, 9]
// becomes [7]. An adopted child leaves the list here but keeps its slot.
void TweenSystem::Compact() {
    if (!_needsCompact) return;
    _needsCompact = false;
    size_t kept = 0;
    for (size_t i = 0; i < _active.size(); ++i) {
        const uint32_t index = _active[i];
        const Track& track = _tracks[index];
        // Inside a sequence (which releases it), or released already with a sequence it had
        // joined in the same frame (its entry here came first).
        if ((track.Flags & Flag::Nested) || track.Kind == 0) continue;
        const uint16_t flags = track.Flags;
        if (flags & Flag::Dead) {
            Release(index);
            continue;
        }
        _active[kept++] = index;
    }
    _active.resize(kept);
}

// --- Queries --------------------------------------------------------------------------------------

bool TweenSystem::IsActive(TweenHandle handle) const { return Resolve(handle) != None; }

float TweenSystem::Duration(TweenHandle handle) const {
    const uint32_t index = Resolve(handle);
    return index == None ? 0.0f : _extras[index].Duration;
}

TweenPoolStats TweenSystem::PoolStats() const { return {_tracks.Count(), _items.Count(), _reallocations}; }

// --- The tween phase ------------------------------------------------------------------------------

void TweenSystem::Update(float gameDelta, float realDelta) {
    // A pass inside a pass would move the clocks twice and end with Compact, releasing slots whose
    // callbacks are still running.
    if (_updating) {
        Log::Error(
            "TweenSystem::Update was called from inside a tween callback: the frame loop runs it once per frame");
        return;
    }
    _updating = true;
    // A tween made later in this frame, once the pass is over, is not Fresh and so takes the whole
    // of the next delta.
    _lastUpdateFrame = _time.FrameCount();
    const float game = std::max(gameDelta, 0.0f);
    const float real = std::max(realDelta, 0.0f);
    // By index: callbacks may make tweens, which join this same pass (with no time elapsed).
    for (size_t i = 0; i < _active.size(); ++i) {
        const uint32_t index = _active[i];
        Track& track = _tracks[index];
        const uint16_t flags = track.Flags;
        float delta = game;
        // One test of four flags lets an ordinary tween on game time skip the separate checks.
        if (flags & (Flag::Dead | Flag::Nested | Flag::RealTime | Flag::Fresh)) {
            if (flags & (Flag::Dead | Flag::Nested)) continue;
            if (flags & Flag::RealTime) delta = real;
            if (flags & Flag::Fresh) {
                track.Flags &= static_cast<uint16_t>(~Flag::Fresh);
                // The frame's delta covers time from before the tween existed. With no delay, it
                // shows its start value in this pass.
                delta = 0.0f;
            }
        }
        // Time left over from the delay is kept: a clock at -0.02 given a step of 0.08 starts the
        // tween at 0.06, not at 0.
        const double elapsed = track.Position += static_cast<double>(delta) * track.Speed;
        if (elapsed < 0.0) continue;  // in its delay
        if (track.Kind == KindTween) {
            // Running, short of its end, nothing to call: how nearly every tween spends its frames.
            const Extra& extra = _extras[index];
            if ((flags & (Flag::Started | Flag::HasOnUpdate)) == Flag::Started && elapsed < track.End &&
                (!(flags & Flag::HasTarget) || extra.Life->Alive)) {
                // With a duration of 2 in Yoyo and a clock at 2.5, x is 1.25: loop 1, a quarter of
                // the way in. Loop 1 is odd and runs backwards, so Apply gets 0.75.
                double x = elapsed * track.InvDuration;
                if (track.Loops != 1) {
                    const double loop = std::floor(x);
                    x -= loop;
                    if ((flags & Flag::Yoyo) && (static_cast<int64_t>(loop) & 1)) x = 1.0 - x;
                }
                track.Apply(track, extra, static_cast<float>(x));
                continue;
            }
            AdvanceTween(index, elapsed);
        } else {
            AdvanceSequence(index, elapsed);
        }
    }
    _updating = false;
    // Has to wait until the loop is over, since it shifts the entries that the loop counts
    // through.
    Compact();
}

// Tells whether playback must stop at once. A kill that asks for completion does not count: the
// current move runs on, and FinishKill completes the tween afterwards.
bool TweenSystem::Halted(uint32_t root) const {
    const Track& track = _tracks[root];
    if (track.Flags & Flag::Dead) return true;
    if (TargetGone(root)) return true;
    return (track.Flags & Flag::KillRequested) && !(track.Flags & Flag::CompleteRequested);
}

// The flag is tested first because Life is null for a tween without a target.
bool TweenSystem::TargetGone(uint32_t index) const {
    return (_tracks[index].Flags & Flag::HasTarget) && !_extras[index].Life->Alive;
}

// Time has passed for it, or its first loop has begun.
bool TweenSystem::HasRun(uint32_t index) const {
    const Track& track = _tracks[index];
    return (track.Flags & Flag::Started) || track.Position > -static_cast<double>(_extras[index].Delay);
}

// Returns false when the caller must stop. An empty callback is skipped, but the check still runs
// and notices a kill or a death from an earlier step.
bool TweenSystem::Call(TweenCallback& callback, uint32_t root) {
    if (callback) callback();
    return !Halted(root);
}

// Started is set before any callback, which closes a sequence to new entries before its OnStart
// runs. Capture is put off until now, so what it reads is the state after the delay and after
// earlier entries of a sequence. Callers must test Halted afterwards, because the result of
// OnStart is dropped here.
void TweenSystem::StartNode(uint32_t index, uint32_t root) {
    Track& track = _tracks[index];
    Slot& slot = _slots[index];
    track.Flags |= Flag::Started;
    if (track.Kind == KindTween) {
        if (!(track.Flags & Flag::HasFrom) && slot.Capture && !TargetGone(index))
            slot.Capture(slot, track, _extras[index]);
    } else {
        track.Flags |= Flag::FirstPass;
    }
    Call(slot.OnStart, root);
}

void TweenSystem::RenderTween(uint32_t index, double elapsed, bool forward) {
    Track& track = _tracks[index];
    const Extra& extra = _extras[index];
    if (TargetGone(index)) return;
    double x;
    double loop;
    if (elapsed >= track.End) {
        // The end needs its own case: with a duration of 1 and 3 loops, 3.0 would otherwise count
        // as the start of a fourth loop and snap the value back. In Yoyo with 2 loops the last
        // loop is number 1, so x turns from 1 to 0 and the value ends where it began.
        loop = track.Loops - 1;
        x = extra.Duration > 0.0f || forward ? 1.0 : 0.0;  // a zero-length tween played back sits at its start
    } else {
        x = elapsed * track.InvDuration;
        loop = std::floor(x);
        x -= loop;
    }
    if ((track.Flags & Flag::Yoyo) && (static_cast<int64_t>(loop) & 1)) x = 1.0 - x;
    track.Apply(track, extra, static_cast<float>(x));
}

// The rest of a tween's frame: its start, its callbacks, its end, a target that is gone.
void TweenSystem::AdvanceTween(uint32_t index, double elapsed) {
    Track& track = _tracks[index];
    if (TargetGone(index)) {
        Retire(index);
        return;
    }
    Slot& slot = _slots[index];
    // While this is set, Kill only leaves a request, so the slot stays alive under the running
    // callback.
    track.Flags |= Flag::Advancing;
    if (!(track.Flags & Flag::Started)) {
        StartNode(index, index);
        if (Halted(index)) return FinishKill(index);
    }
    RenderTween(index, elapsed, true);
    if ((track.Flags & Flag::HasOnUpdate) && !Call(slot.OnUpdate, index)) return FinishKill(index);
    if (elapsed >= track.End) {
        // Ending replaces Advancing before OnComplete, so a Kill from that callback leaves no
        // request behind; Retire follows in any case.
        track.Flags = static_cast<uint16_t>((track.Flags & ~Flag::Advancing) | Flag::Ending);
        Call(slot.OnComplete, index);
        Retire(index);
        return;
    }
    // Catches a kill that asked for completion, which Call does not report as a stop.
    if (track.Flags & Flag::KillRequested) return FinishKill(index);
    track.Flags &= static_cast<uint16_t>(~Flag::Advancing);
}

void TweenSystem::AdvanceSequence(uint32_t index, double elapsed) {
    Track& track = _tracks[index];
    Slot& slot = _slots[index];
    if (TargetGone(index)) {
        Retire(index);
        return;
    }
    track.Flags |= Flag::Advancing;
    if (!(track.Flags & Flag::Started)) {
        StartNode(index, index);
        if (Halted(index)) return FinishKill(index);
    }
    const bool done = elapsed >= track.End;
    // Stops at End even when the frame overshoots it. With an End of 3 and a clock at 3.4, the
    // children are placed as at 3.
    if (!MoveSequence(index, std::min(elapsed, track.End), true, false, index)) return FinishKill(index);
    if ((track.Flags & Flag::HasOnUpdate) && !Call(slot.OnUpdate, index)) return FinishKill(index);
    if (done) {
        track.Flags = static_cast<uint16_t>((track.Flags & ~Flag::Advancing) | Flag::Ending);
        Call(slot.OnComplete, index);
        Retire(index);
        return;
    }
    if (track.Flags & Flag::KillRequested) return FinishKill(index);
    track.Flags &= static_cast<uint16_t>(~Flag::Advancing);
}

// --- Sequence playback ----------------------------------------------------------------------------
//
// A sequence keeps the local time it has played up to (Cursor). Moving it to a new time plays
// one pass per loop crossed: in a Restart loop the entries play forwards (a new loop first puts
// every child back to its start); in a Yoyo loop of odd number they play backwards. A forward
// pass calls the callbacks placed in (from, to] (and at `from` itself on the very first pass
// or after a restart); a backward pass those in [to, from). Children are set to their own local
// time in order (reverse order when playing backwards), so that of two children writing the same
// value, the later one on the timeline wins.

bool TweenSystem::MoveSequence(uint32_t index, double to, bool forward, bool silent, uint32_t root) {
    Track& track = _tracks[index];
    Slot& slot = _slots[index];
    const double length = _extras[index].Duration;
    const double from = slot.Cursor;
    const bool firstPass = (track.Flags & Flag::FirstPass) != 0;
    track.Flags &= static_cast<uint16_t>(~Flag::FirstPass);
    // All entries sit at time 0, so a single inclusive pass covers them, and the division by
    // length below is avoided.
    if (length <= 0.0) {
        slot.Cursor = to;
        return Pass(index, 0.0, 0.0, forward, true, silent, root);
    }
    // The first pass goes on even without movement, because callbacks placed at 0 are still owed.
    if (to == from && !firstPass) return true;

    const bool yoyo = (track.Flags & Flag::Yoyo) != 0;
    const bool forever = track.Loops < 0;
    // With a length of 2, time 5 is loop 2 at 1. The end of the last loop is the exception: with 3
    // loops, time 6 is loop 2 at 2, not loop 3 at 0, so the sequence rests at its end.
    const auto split = [&](double elapsed, int64_t& loop, double& at) {
        if (!forever && elapsed >= track.End) {
            loop = track.Loops - 1;
            at = length;
            return;
        }
        loop = static_cast<int64_t>(std::floor(elapsed / length));
        at = std::clamp(elapsed - static_cast<double>(loop) * length, 0.0, length);
        if (at >= length) {  // rounding put the end of a loop where the next one begins
            ++loop;
            at = 0.0;
        }
    };
    int64_t loop0 = 0;
    int64_t loop1 = 0;
    double at0 = 0.0;
    double at1 = 0.0;
    split(from, loop0, at0);
    split(to, loop1, at1);

    if (to >= from) {
        bool skipped = false;
        if (loop1 - loop0 > MaxLoopsPerMove) {
            loop0 = loop1 - MaxLoopsPerMove;
            at0 = 0.0;
            // The children still stand where the skipped loops found them, so a Restart sequence
            // has to put them back even before the first loop it plays.
            skipped = true;
        }
        for (int64_t loop = loop0; loop <= loop1; ++loop) {
            bool inclusive = loop == loop0 && firstPass;
            if (!yoyo && (loop > loop0 || skipped)) {
                // Going from 1.5 to 2.5 with a length of 2 plays 1.5 to 2, puts the children back,
                // then plays 0 to 0.5 with callbacks at 0 included.
                if (!JumpChildren(index, false, root)) return false;
                inclusive = true;
            }
            const double a = loop == loop0 ? at0 : 0.0;
            const double b = loop == loop1 ? at1 : length;
            // Odd Yoyo loops mirror their times: with a length of 2, going from 2.5 to 3.5 is a
            // backward pass from 1.5 to 0.5. A callback at the turning point is called once, since
            // the pass back leaves out the time it starts from.
            const bool ok = (yoyo && (loop & 1)) ? Pass(index, length - a, length - b, false, false, silent, root)
                                                 : Pass(index, a, b, true, inclusive, silent, root);
            if (!ok) return false;
            slot.Cursor = static_cast<double>(loop) * length + b;
        }
    } else {
        // Time runs backwards here, as when a Yoyo parent plays back over this sequence. Loops are
        // crossed from last to first, and odd Yoyo loops now play forwards.
        for (int64_t loop = loop0; loop >= loop1; --loop) {
            if (!yoyo && loop < loop0 && !JumpChildren(index, true, root)) return false;
            const double a = loop == loop0 ? at0 : length;
            const double b = loop == loop1 ? at1 : 0.0;
            const bool ok = (yoyo && (loop & 1)) ? Pass(index, length - a, length - b, true, false, silent, root)
                                                 : Pass(index, a, b, false, false, silent, root);
            if (!ok) return false;
            slot.Cursor = static_cast<double>(loop) * length + b;
        }
    }
    slot.Cursor = to;
    return true;
}

// Plays one stretch within a single loop. With silent set, the callback entries are muted but the
// children still move.
bool TweenSystem::Pass(uint32_t index, double from, double to, bool forward, bool inclusive, bool silent,
                       uint32_t root) {
    const Slot& slot = _slots[index];
    if (forward) {
        for (uint32_t i = slot.FirstItem; i != None; i = _items[i].Next) {
            Item& item = _items[i];
            if (item.Child == None) {
                const double at = item.Start;
                if (!silent && (at > from || (inclusive && at >= from)) && at <= to && !Call(item.Callback, root))
                    return false;
                continue;
            }
            if (to < item.Start) continue;
            // A child that was jumped over entirely is still played: going from 0 to 5 past a
            // child at 1 to 2 sends it to its full length, so it starts, shows its end value and
            // completes.
            const double local = std::min(to - item.Start, item.Length);
            if (NeedsSeek(item.Child, local, true) && !SeekChild(item.Child, local, true, silent, root)) return false;
        }
    } else {
        for (uint32_t i = slot.LastItem; i != None; i = _items[i].Prev) {
            Item& item = _items[i];
            if (item.Child == None) {
                const double at = item.Start;
                if (!silent && at >= to && (at < from || (inclusive && at <= from)) && !Call(item.Callback, root))
                    return false;
                continue;
            }
            if (from < item.Start) continue;
            // A child that lies wholly after the new time is clamped to 0, which puts it back at
            // its start.
            const double local = std::clamp(to - item.Start, 0.0, item.Length);
            if (NeedsSeek(item.Child, local, false) && !SeekChild(item.Child, local, false, silent, root)) return false;
        }
    }
    return true;
}

// At a restart, every child goes back to its start (last first) or, played backwards into the
// previous loop, to its end (first first); the sequence's callbacks are not called for the jump.
bool TweenSystem::JumpChildren(uint32_t index, bool toEnd, uint32_t root) {
    const Slot& slot = _slots[index];
    if (toEnd) {
        for (uint32_t i = slot.FirstItem; i != None; i = _items[i].Next) {
            const Item& item = _items[i];
            if (item.Child != None && NeedsSeek(item.Child, item.Length, true) &&
                !SeekChild(item.Child, item.Length, true, true, root))
                return false;
        }
    } else {
        // The order matters when two children write the same value: if the first goes from 0 to 1
        // and the second from 1 to 2, resetting the second and then the first leaves 0.
        for (uint32_t i = slot.LastItem; i != None; i = _items[i].Prev) {
            const Item& item = _items[i];
            if (item.Child != None && NeedsSeek(item.Child, 0.0, false) &&
                !SeekChild(item.Child, 0.0, false, true, root))
                return false;
        }
    }
    return true;
}

// Spares children that already stand where they should, so a finished one is not applied again
// each frame. Playing backwards does not start a child that has not begun. A zero-length child is
// at 0 both before and after it plays, so Completed is what tells the two apart.
bool TweenSystem::NeedsSeek(uint32_t child, double local, bool forward) const {
    const Track& track = _tracks[child];
    const bool started = (track.Flags & Flag::Started) != 0;
    const bool completed = (track.Flags & Flag::Completed) != 0;
    if (forward) return !started || track.Position != local || (local >= track.End && !completed);
    return started && (track.Position != local || (track.End <= 0.0 && completed));
}

// Puts a child at a local time and makes its callbacks. Stop checks use root, the outermost
// sequence, because Kill refuses nested tweens. A nested sequence goes through MoveSequence again,
// which compares with its own Cursor.
bool TweenSystem::SeekChild(uint32_t child, double local, bool forward, bool silent, uint32_t root) {
    Track& track = _tracks[child];
    Slot& slot = _slots[child];
    if (TargetGone(child)) {
        // Its target is gone: it is skipped and the sequence goes on.
        track.Position = local;
        return !Halted(root);
    }
    if (!(track.Flags & Flag::Started)) {
        StartNode(child, root);
        if (Halted(root)) return false;
    }
    if (track.Kind == KindTween) {
        track.Position = local;
        RenderTween(child, local, forward);
    } else {
        if (!MoveSequence(child, local, forward, silent, root)) return false;
        track.Position = local;
    }
    if ((track.Flags & Flag::HasOnUpdate) && !Call(slot.OnUpdate, root)) return false;
    if (forward && local >= track.End) {
        if (!(track.Flags & Flag::Completed)) {
            // Set so that OnComplete is called once per arrival at the end. Moving back clears it,
            // and the next loop of the parent can then complete the child again.
            track.Flags |= Flag::Completed;
            if (!Call(slot.OnComplete, root)) return false;
        }
    } else {
        track.Flags &= static_cast<uint16_t>(~Flag::Completed);
    }
    return true;
}

}  // namespace Engine
