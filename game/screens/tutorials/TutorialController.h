#pragma once
// Plays the tutorial hints, at most one at a time: Play starts the hint of a type, and the hint's
// end (the player did what it shows, or StopActiveTutorial) makes the controller idle again.
// The level flow stops any running hint when a level completes.

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Object.h"
#include "game/screens/tutorials/TutorialBase.h"
#include "sdk/utils/SerializableDictionary.h"
#include "sdk/utils/SingletonBehaviour.h"

namespace Game::Scripts::Views {

using TutorialDictionary = CobaltUtils::SerializableDictionary<TutorialType, Engine::Ref<TutorialBase>>;

class TutorialController : public CobaltUtils::SingletonBehaviour<TutorialController> {
public:
    // Template field: "tutorials" (paths of the hint objects; each is filed under its own type).
    static void Bind(Engine::FieldBinder<TutorialController>& binder);

    void Play(TutorialType type, std::function<void()> onComplete = {}, const std::string& text = "",
              float speedMultiplier = 1.0f);
    void StopActiveTutorial();

    [[nodiscard]] TutorialDictionary& Tutorials() { return _tutorialDictionary; }
    [[nodiscard]] TutorialBase* ActiveTutorial() const { return _activeTutorial.Get(); }

private:
    void SetTutorials(const std::vector<Engine::Ref<TutorialBase>>& hints);

    TutorialDictionary _tutorialDictionary;
    Engine::Ref<TutorialBase> _activeTutorial;
};

}  // namespace Game::Scripts::Views
