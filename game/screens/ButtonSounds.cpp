/*
 * Subscribes once, on creation, to the click event the buttons share, and ignores which button
 * raised it.
 */
#include "game/screens/ButtonSounds.h"

#include "engine/ui/Button.h"
#include "game/play/combat/GameSounds.h"

namespace Game::Scripts::Views {

void ButtonSounds::OnCreate() {
    _clicked = Engine::UI::Button::AnyClicked.Subscribe([](Engine::UI::Button*) { Sounds::Play(Sounds::Button); });
}

}  // namespace Game::Scripts::Views
