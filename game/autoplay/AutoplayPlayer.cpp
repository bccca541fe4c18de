/*
 * Turns what the running level shows into scripted pointer gestures, one at a time. A level
 * reaches `Watch`, which subscribes to its combat controller, and a duel the player defends is
 * then held until `OnUpdate` answers it. `OnUpdate` first feeds a running gesture, and otherwise
 * looks for a parry, then a result button, then a tap. Each of the three waits for a randomly
 * drawn moment in its own time field, where a negative value means none is drawn yet. All gestures
 * share `_script`, so a new one may start only when none is running.
 */
#include "game/autoplay/AutoplayPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/graphics/ScreenInfo.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/StageController.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/results/GameOverPanel.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/PanelManager.h"

namespace Game::Scripts::Helpers {

using Behaviours::Combat;
using Behaviours::CombatController;
using Behaviours::CombatDirection;

AutoplayPlayer& AutoplayPlayer::JoinGame(Engine::GameObject& game, float accuracy, uint64_t gameSeed) {
    // Its own random source: the game's draws stay the same with or without it.
    return game.AddComponent<AutoplayPlayer>(accuracy, gameSeed ^ 0xA11CEull, true);
}

AutoplayPlayer* AutoplayPlayer::Of(const Engine::GameObject* game) {
    return game ? game->GetComponent<AutoplayPlayer>() : nullptr;
}

void AutoplayPlayer::OnCreate() {
    if (_playsGame)
        _levelStarted = Controllers::LevelBehaviour::Started.Subscribe(this, &AutoplayPlayer::OnLevelStarted);
}

// Started is raised first thing in a level's Initialize: the level's controller exists, no duel does yet.
void AutoplayPlayer::OnLevelStarted() { Watch(Controllers::BladeLevelBehaviour::InPlay(GetRuntime().GetScene())); }

// Null, or a level without a combat controller, leaves nothing watched. The old handler goes
// first, so watching the same controller again does not answer its duels twice.
void AutoplayPlayer::Watch(Controllers::BladeLevelBehaviour* level) {
    if (auto* old = dynamic_cast<CombatController*>(_watchedController.Get()))
        old->NewCombatStarted.Unsubscribe(this, &AutoplayPlayer::OnNewCombatStarted);
    _level = Engine::Ref<Controllers::BladeLevelBehaviour>(level);
    _watchedController.Reset();
    _combat.reset();
    _tapAt = -1.0;
    if (CombatController* controller = level ? level->GetCombatController() : nullptr) {
        _newCombatStarted = controller->NewCombatStarted.Subscribe(this, &AutoplayPlayer::OnNewCombatStarted);
        _watchedController = Engine::Ref<Engine::Component>(controller);
    }
}

void AutoplayPlayer::OnDestroy() {
    _levelStarted.Reset();
    if (auto* controller = dynamic_cast<CombatController*>(_watchedController.Get()))
        controller->NewCombatStarted.Unsubscribe(this, &AutoplayPlayer::OnNewCombatStarted);
}

void AutoplayPlayer::OnNewCombatStarted(std::shared_ptr<Combat> combat) {
    if (!dynamic_cast<Behaviours::PlayerBehaviour*>(combat->Defender())) return;
    // Held weakly: a duel that is gone locks to null in `OnUpdate` and is ignored.
    _combat = combat;
    _answered = false;
    _reactAt = -1.0;
}

Engine::Vector2 AutoplayPlayer::ScreenCentre() const {
    // Slightly below the middle, as y grows upwards: a 1000 by 500 screen gives (500, 200).
    return Engine::Vector2(static_cast<float>(Engine::ScreenInfo::Width()) * 0.5f,
                           static_cast<float>(Engine::ScreenInfo::Height()) * 0.4f);
}

CombatDirection AutoplayPlayer::Choose(CombatDirection attack) {
    if (_random.Value() < _accuracy && _accuracy > 0.0f) return attack;
    // A wrong way: one of the other two directions.
    const int offset = 1 + _random.Range(0, 2);
    // An offset of 1 or 2 among three directions never wraps back to the attack: value 2 with
    // offset 2 gives 4 % 3 = 1.
    return static_cast<CombatDirection>((static_cast<int>(attack) + offset) % Behaviours::CombatDirectionCount);
}

// One script object, reset for every gesture: a swipe allocates nothing once warm.
Engine::ScriptedPointer& AutoplayPlayer::StartScript() {
    _script.Reset();
    _scripting = true;
    return _script;
}

void AutoplayPlayer::OnUpdate() {
    // Events queued now are applied at the start of the next frame.
    if (_scripting) {
        // One frame is queued per update, and nothing else is decided until the script has run
        // out.
        if (!_script.QueueNextFrame()) _scripting = false;
        return;
    }
    const double now = Engine::Time::RealTime();

    std::shared_ptr<Combat> combat = _combat.lock();
    if (combat && !combat->CombatFinished() && combat->AttackDeclared() && !_answered) {
        // Drawn once per duel: an attack first seen at 10.0 with 0.5 drawn is answered on the
        // first update at or after 10.5.
        if (_reactAt < 0.0) _reactAt = now + _random.Range(MinReaction, MaxReaction);
        if (now >= _reactAt) {
            _answered = true;
            const CombatDirection parry = Choose(combat->AttackDirection());
            // A swipe to screen right parries Left, to screen left parries Right, upwards parries Up.
            Engine::Vector2 along = parry == CombatDirection::Left    ? Engine::Vector2(1, 0)
                                    : parry == CombatDirection::Right ? Engine::Vector2(-1, 0)
                                                                      : Engine::Vector2(0, 1);
            // Starts half a length back, so the swipe is centred: around x = 500, a length of 220
            // runs from 390 to 610 for Left.
            const Engine::Vector2 from = ScreenCentre() - along * (SwipeLength * 0.5f);
            StartScript().Press(from).MoveTo(from + along * SwipeLength, SwipeFrames).Release();
            ++_swipes;
        }
        // An unanswered attack holds back buttons and taps, even while the reaction time is still
        // running.
        return;
    }

    if (PressResultButton(now)) return;

    Controllers::BladeLevelBehaviour* level = _level.Get();
    Controllers::StageController* stage = level ? level->ActiveStage() : nullptr;
    if (stage && stage->IsWaitingForTap()) {
        if (_tapAt < 0.0) _tapAt = now + _random.Range(MinReaction, MaxReaction);
        if (now >= _tapAt) {
            _tapAt = -1.0;
            StartScript().Press(ScreenCentre()).Hold(2).Release();
            ++_taps;
        }
    }
}

bool AutoplayPlayer::PressResultButton(double now) {
    auto* panels = _playsGame ? CobaltNavigation::Nav::Panel() : nullptr;
    auto* result = panels ? dynamic_cast<Views::GameOverPanel*>(panels->ActivePanelView()) : nullptr;
    if (!result || !result->GetGameObject().ActiveInHierarchy()) {
        // Forgetting the moment gives the next panel a full look of its own.
        _pressAt = -1.0;
        return false;
    }
    // The button the shown layout holds; a hidden one cannot be pressed.
    Engine::UI::Button* button = nullptr;
    // There is no break, so the retry button wins if both can be pressed.
    for (Engine::UI::Button* candidate : {result->ClaimButton(), result->RetryButton()})
        if (candidate && candidate->Interactable() && candidate->GetGameObject().ActiveInHierarchy())
            button = candidate;
    auto* rect = button ? button->GetGameObject().GetComponent<Engine::UI::RectTransform>() : nullptr;
    if (!rect) {
        _pressAt = -1.0;
        return false;
    }
    if (_pressAt < 0.0) _pressAt = now + _random.Range(MinResultLook, MaxResultLook);
    if (now >= _pressAt) {
        _pressAt = -1.0;
        StartScript().Press(rect->ScreenRect().Center()).Hold(2).Release();
        ++_presses;
    }
    // Also true before the press is due, which keeps `OnUpdate` from tapping meanwhile.
    return true;
}

}  // namespace Game::Scripts::Helpers
