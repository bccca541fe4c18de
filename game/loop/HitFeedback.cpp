/*
 * Turns two weapon events into one shared routine, Give, which passes a preset's numbers to time,
 * camera and haptics; the component's only state is its two subscriptions.
 */
#include "game/loop/HitFeedback.h"

#include "engine/core/Time.h"
#include "engine/device/Haptics.h"
#include "game/loop/CameraRig.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "sdk/stats/PlayerStats.h"

namespace Game::Scripts::Controllers {

void HitFeedback::OnCreate() {
    _clashed = Behaviours::WeaponBehaviour::Clashed.Subscribe(this, &HitFeedback::OnClashed);
    _cut = Behaviours::WeaponBehaviour::EnemyCut.Subscribe(this, &HitFeedback::OnEnemyCut);
}

// Both handlers are bound to this object, so they are dropped before it goes.
void HitFeedback::OnDestroy() {
    _clashed.Reset();
    _cut.Reset();
}

void HitFeedback::Give(const Kick& kick) {
    // For a clash, 0.06 real seconds at scale 0.05 let about 3 ms of game time pass.
    Engine::Time::HitStop(kick.StopSeconds, StopTimeScale);
    CameraRig::Shake(kick.ShakeAmplitude, kick.ShakeSeconds);
    // Before the stats store is open (a test's bare scene) there is no setting to allow it.
    if (Plugins::SolStats::PlayerStats::HasStat(Models::StatKeys::Vibration) &&
        Models::PlayerData::Instance().Vibration())
        Engine::Haptics::Vibrate(kick.VibrateMilliseconds);
}

// Where the swords met does not matter: each clash gives the same kick.
void HitFeedback::OnClashed(Engine::Vector3) { Give(ClashKick); }
void HitFeedback::OnEnemyCut(Behaviours::EnemyBehaviour*) { Give(KillKick); }

}  // namespace Game::Scripts::Controllers
