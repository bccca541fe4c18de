/*
 * Files the hints by type and runs one at a time. Play stores the chosen hint as active and wraps
 * the caller's completion so that the hint's end clears it again; StopActiveTutorial merely asks
 * for that end, so Play is still refused until the completion has run.
 */
#include "game/screens/tutorials/TutorialController.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"

namespace Game::Scripts::Views {

void TutorialController::Play(TutorialType type, std::function<void()> onComplete, const std::string& text,
                              float speedMultiplier) {
    // A refused call, here or for an unknown type below, drops its onComplete without running it.
    if (_activeTutorial) {
        Engine::Log::Error("There is a tutorial which is currently running!");
        return;
    }
    Engine::Ref<TutorialBase> hint;
    if (!_tutorialDictionary.TryGetValue(type, hint) || !hint) {
        Engine::Log::Error("There is not a tutorial with type: type");
        return;
    }
    _activeTutorial = hint;
    hint->Animate(
        [self = Engine::Ref<TutorialController>(this), onComplete = std::move(onComplete)] {
            // Cleared before the caller is told, so the caller's completion can Play the next hint
            // straight away.
            if (TutorialController* controller = self.Get()) controller->_activeTutorial.Reset();
            if (onComplete) onComplete();
        },
        text, speedMultiplier);
}

void TutorialController::StopActiveTutorial() {
    // Idle again only once the hint's end has run (its wrapped completion).
    if (TutorialBase* hint = _activeTutorial.Get())
        hint->OnFinish();
    else
        Engine::Log::Warning("There is not an active tutorial!");
}

void TutorialController::SetTutorials(const std::vector<Engine::Ref<TutorialBase>>& hints) {
    // The key comes from the live object, so references that do not resolve are left out. Entries
    // filed earlier are not cleared first.
    for (const auto& hint : hints)
        if (TutorialBase* live = hint.Get()) _tutorialDictionary.Set(live->Type(), hint);
}

void TutorialController::Bind(Engine::FieldBinder<TutorialController>& b) {
    b.Type("TutorialController");
    b.Field("tutorials", &TutorialController::SetTutorials).Hint("the hint objects (TapTutorial, DragTutorial)");
}

}  // namespace Game::Scripts::Views
