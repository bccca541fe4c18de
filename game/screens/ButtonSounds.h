#pragma once
// Plays the click sound for every button of the interface. The session adds it to its kept
// object, so it hears the panels', popups' and tutorials' buttons alike.

#include "engine/core/Component.h"
#include "engine/events/Subscription.h"

namespace Game::Scripts::Views {

class ButtonSounds : public Engine::Component {
protected:
    void OnCreate() override;
    void OnDestroy() override { _clicked.Reset(); }

private:
    Engine::Subscription _clicked;
};

}  // namespace Game::Scripts::Views
