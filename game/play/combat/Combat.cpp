/*
 * Decides a duel and recycles the duel objects. Activate starts the timed window, Attack records
 * the direction, and Parry stops the window and either ends the duel or leaves it open for
 * CounterAttack. Every ending goes through EndCombat, where the first one counts. The lists of
 * retired duels and free blocks are static and have no lock, so duels must be created and released
 * on one thread.
 */
#include "game/play/combat/Combat.h"

#include <vector>

#include "game/play/combat/CharacterBehaviour.h"

namespace Game::Scripts::Behaviours {

Combat::Combat(CharacterBehaviour* attacker, CharacterBehaviour* defender, float waitForParryInSeconds)
    : _attacker(attacker), _defender(defender), _waitForParryInSeconds(waitForParryInSeconds) {}

namespace {
// Retired duels, kept for the life of the process (never freed, so they stay reachable).
std::vector<Combat*>& Retired() {
    static auto* retired = new std::vector<Combat*>();
    return *retired;
}

// Blocks of one size for the shared pointers' control blocks, reused like the duels.
template <class T>
struct RecyclingAllocator {
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}
    // One list per T. The shared pointer rebinds the allocator to its control block type, so the
    // blocks in a list all have the same size.
    static std::vector<void*>& Free() {
        static auto* free = new std::vector<void*>();
        return *free;
    }
    T* allocate(std::size_t n) {
        if (n == 1 && !Free().empty()) {
            void* block = Free().back();
            Free().pop_back();
            return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (n != 1) {
            ::operator delete(block);
            return;
        }
        // Growing the list can throw, which would end the program in a noexcept function, so the
        // block is freed instead.
        try {
            Free().push_back(block);
        } catch (...) {
            ::operator delete(block);
        }
    }
    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }
};
}  // namespace

std::shared_ptr<Combat> Combat::Create(CharacterBehaviour* attacker, CharacterBehaviour* defender,
                                       float waitForParryInSeconds) {
    Combat* combat = nullptr;
    if (!Retired().empty()) {
        combat = Retired().back();
        Retired().pop_back();
        combat->Reuse(attacker, defender, waitForParryInSeconds);
    } else {
        combat = new Combat(attacker, defender, waitForParryInSeconds);
    }
    // A retired duel still holds its old control block through its weak self-reference. With a
    // single duel, the first reuse therefore allocates a second block and then frees the first to
    // the list; later reuses alternate between the two.
    return std::shared_ptr<Combat>(
        combat, [](Combat* retired) { Retired().push_back(retired); }, RecyclingAllocator<Combat>());
}

// Stands in for the constructor, so a member added to the class must be reset here too, or it
// carries over from the previous duel.
void Combat::Reuse(CharacterBehaviour* attacker, CharacterBehaviour* defender, float waitForParryInSeconds) {
    CombatStarted.Clear();
    CombatEnd.Clear();
    PlayerSentInput.Clear();
    AttackDirectionSet.Clear();
    Winner.Reset();
    _attacker = Engine::Ref<CharacterBehaviour>(attacker);
    _defender = Engine::Ref<CharacterBehaviour>(defender);
    _attackDirection = CombatDirection::Left;
    _waitForParryInSeconds = waitForParryInSeconds;
    _waitRoutine = {};
    _waitingForStart = true;
    _attackDeclared = false;
    _finished = false;
    _attackerWon = false;
    ++_serial;
}

CharacterBehaviour* Combat::Loser() const { return _finished && _attackerWon ? _defender.Get() : _attacker.Get(); }

void Combat::Activate() {
    StartCombat();
    _waitingForStart = false;
    CombatStarted.Raise(shared_from_this());
}

void Combat::StartCombat() {
    // The routine's own shared pointer keeps the duel from retiring while the window is pending.
    if (CharacterBehaviour* attacker = _attacker.Get())
        _waitRoutine = attacker->StartRoutine(WaitForPerry(shared_from_this()));
}

void Combat::Attack(CombatDirection attackDir) {
    _attackDirection = attackDir;
    _attackDeclared = true;
    AttackDirectionSet.Raise(attackDir);
}

bool Combat::Parry(CombatDirection parryDir) {
    PlayerSentInput.Raise();
    // Stopped for either outcome, so after a matching parry no timer can end the duel before
    // CounterAttack does.
    if (CharacterBehaviour* attacker = _attacker.Get()) attacker->StopRoutine(_waitRoutine);
    const bool matched = parryDir == _attackDirection;
    if (!matched) EndCombat(_attacker.Get());
    return matched;
}

void Combat::CounterAttack() { EndCombat(_defender.Get()); }

void Combat::EndCombat(CharacterBehaviour* winner) {
    if (_finished) return;  // a duel has one winner; a late window expiry cannot change it
    // The winner and both flags are set before the event, so its handlers can already ask for
    // Loser.
    Winner = Engine::Ref<CharacterBehaviour>(winner);
    _finished = true;
    _attackerWon = winner == _attacker.Get();
    CombatEnd.Raise(shared_from_this());
}

Engine::Routine Combat::WaitForPerry(std::shared_ptr<Combat> combat) {
    co_yield Engine::Wait::Seconds(combat->_waitForParryInSeconds);
    combat->EndCombat(combat->_attacker.Get());
}

}  // namespace Game::Scripts::Behaviours
