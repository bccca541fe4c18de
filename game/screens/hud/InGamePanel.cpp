/*
 * Fills the in-level panel on opening and ties the two duel indicators to the level being played.
 * Open looks up the level's combat controller and hands it to both indicator controllers, which
 * then follow its duels without further help from the panel. A single tap on the swipe input takes
 * the start hint away. Close and OnDestroy both dispose the indicator controllers, so a panel
 * destroyed while open is unbound too.
 */
#include "game/screens/hud/InGamePanel.h"

#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/play/input/InputController.h"

namespace Game::Scripts::Views {

using SwipeInput = Controllers::InputController;

void InGamePanel::Open(std::shared_ptr<CobaltNavigation::Models::PanelParams> panelParams) {
    if (Engine::UI::Text* label = _levelText.Get())
        label->SetText("LEVEL " + std::to_string(Models::PlayerData::Instance().PlayerLevel()));

    // With no level in play the combat pointer stays null, and both controllers are still
    // initialized with it.
    Controllers::BladeLevelBehaviour* level = Controllers::BladeLevelBehaviour::InPlay(GetRuntime().GetScene());
    Behaviours::CombatController* combat = level ? level->GetCombatController() : nullptr;
    // Built on the first open rather than in the constructor, because the arrow element it takes
    // is only known once the template fields are bound. Later opens reuse the same controller with
    // a new combat controller.
    if (!_parryDirectionController)
        _parryDirectionController =
            std::make_unique<Controllers::ParryDirectionIndicatorController>(parryDirectionIndicatorElement.Get());
    _parryDirectionController->Initialize(combat);
    _hitTimerController.Initialize(combat);

    if (Engine::GameObject* hint = _tapToStartUI.Get()) hint->SetActive(true);
    _tapped = SwipeInput::Tapped.Subscribe(this, &InGamePanel::TapToStart);

    PanelView::Open(std::move(panelParams));
}

void InGamePanel::TapToStart(Engine::Vector3 /*tapPos*/) {
    // One-shot: dropping the subscription here keeps later taps of the level, which belong to the
    // duels, from coming back to this handler.
    SwipeInput::Tapped.Unsubscribe(this, &InGamePanel::TapToStart);
    if (Engine::GameObject* hint = _tapToStartUI.Get()) hint->SetActive(false);
}

void InGamePanel::Close() {
    PanelView::Close();
    OnClosed();
    _hitTimerController.Dispose();
    if (_parryDirectionController) _parryDirectionController->Dispose();
}

void InGamePanel::OnDestroy() {
    _tapped.Reset();
    _hitTimerController.Dispose();
    if (_parryDirectionController) _parryDirectionController->Dispose();
}

void InGamePanel::Bind(Engine::FieldBinder<InGamePanel>& b) {
    b.Type("InGamePanel");
    BindContent(b);
    b.Field("levelText", &InGamePanel::_levelText).Required();
    // The element goes straight into the timer controller, a value member, so the panel keeps no
    // reference of its own.
    b.Field<Engine::Ref<HitTimerElement>>("hitTimerElement", [](InGamePanel& panel,
                                                                Engine::Ref<HitTimerElement> element) {
         panel._hitTimerController.SetElement(element.Get());
     }).Required();
    b.Field("parryDirectionIndicatorElement", &InGamePanel::parryDirectionIndicatorElement).Required();
    b.Field("tapToStartUI", &InGamePanel::_tapToStartUI).Required();
}

}  // namespace Game::Scripts::Views
