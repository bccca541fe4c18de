#pragma once
// The level's player fighter. It defends every duel: it listens to swipes while a duel it
// defends is announced and turns the first long-enough release into a parry.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "game/play/combat/CharacterBehaviour.h"
#include "game/play/combat/Combat.h"

namespace Engine {
struct ContactInfo;
}  // namespace Engine

namespace Game::Scripts::Behaviours {

class WeaponBehaviour;

// The player's class-level events, per runtime.
class PlayerBehaviour;

struct PlayerEvents {
    Engine::Event<PlayerBehaviour*> Slain;
    Engine::Event<PlayerBehaviour*> GuardEndedWithoutClash;
};

class PlayerBehaviour : public CharacterBehaviour {
public:
    // Template fields: the fighter's, and "selfWeapon" (the sword it holds).
    static void Bind(Engine::FieldBinder<PlayerBehaviour>& binder);

    // True when the player won the duel that just ended.
    Engine::Event<bool> CombatEnded;
    // An enemy sword reached the player after a lost duel (for feedback such as haptics).
    static constexpr Engine::RuntimeEvent<&PlayerEvents::Slain> Slain{};
    // A right parry's guard ended without meeting the swing; the end of the guard counted as the
    // clash (see OnParryFinished). Rare: for diagnostics and tests.
    static constexpr Engine::RuntimeEvent<&PlayerEvents::GuardEndedWithoutClash> GuardEndedWithoutClash{};

    void Initialize(CombatController* combatController) override;
    void MoveTo() override;

    [[nodiscard]] WeaponBehaviour* SelfWeapon() const { return _selfWeapon.Get(); }
    void SetSelfWeapon(WeaponBehaviour* weapon);
    int CurrentTargetIndex = 0;

    // `spray`: the way the blood flies (see SpawnEffect); the player's flies away from its killer.
    void PlayBloodExplosion(Engine::Vector3 pos, Engine::Transform* parent,
                            Engine::Vector3 spray = Engine::Vector3(0.0f));
    static void SetBloodExplosion();

    [[nodiscard]] bool CanCollideWithEnemyWeapon() const { return _canCollideWithEnemyWeapon; }
    [[nodiscard]] const std::shared_ptr<Combat>& ActiveCombat() const { return _activeCombat; }

    // Minimum swipe length in screen pixels on at least one axis.
    static constexpr float _swipeThreshold = 10.0f;
    // The parry a release from `from` to `to` sends, or none when it is shorter than the threshold.
    static std::optional<CombatDirection> SwipeDirection(Engine::Vector3 from, Engine::Vector3 to);

protected:
    void OnFixedUpdate() override { CharacterBehaviour::OnFixedUpdate(); }
    void OnDestroy() override;
    void OnContact(const Engine::ContactInfo& contact) override;

private:
    void OnNewCombatStarted(std::shared_ptr<Combat> combat);
    void OnParryFinished();
    void OnCombatEnd(std::shared_ptr<Combat> combat);
    void OnInputPressOccured(Engine::Vector3 pos);
    void OnInputPressCanceled(Engine::Vector3 cancelPos);
    void SendParryRequest(CombatDirection parryDirection);
    void SubToInput();
    void UnsubToInput();

    Engine::Ref<WeaponBehaviour> _selfWeapon;
    bool _canCollideWithEnemyWeapon = false;
    // Where the swipe being measured began: the last press seen, or where a press already held
    // was when the player began listening.
    Engine::Vector3 _firstInputPos{0.0f};
    std::shared_ptr<Combat> _activeCombat;
    bool _subscribedToInput = false;
    // Each is also removed by identity when the player stops listening; held so that a
    // destroyed player can never be called.
    Engine::Subscription _newCombatStarted;
    Engine::Subscription _parryFinished;
    Engine::Subscription _combatEnd;
    Engine::Subscription _pressOccured;
    Engine::Subscription _pressCancelled;
};

}  // namespace Game::Scripts::Behaviours
