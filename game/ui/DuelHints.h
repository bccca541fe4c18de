#pragma once
// On-screen hints while playing in a window: what to do now (tap to start, which way to swipe)
// and how long the parry window has left. The full in-level panel replaces these later.

#include <memory>

#include "engine/core/Component.h"
#include "engine/events/Subscription.h"

namespace Game::Scripts::Controllers {
class LevelSource;
}

namespace Game::Scripts::Views {

class DuelHints : public Engine::Component {
public:
    explicit DuelHints(const Controllers::LevelSource& session) : _session(&session) {}

protected:
    void OnUpdate() override;
    void OnDestroy() override { _parrySent.Reset(); }

private:
    const Controllers::LevelSource* _session;
    double _attackSeenAt = -1.0;
    const void* _duel = nullptr;
    bool _parried = false;
    Engine::Subscription _parrySent;  // the shown duel's PlayerSentInput
};

}  // namespace Game::Scripts::Views
