/*
 * Switches the scene between three cameras and stores the choice. The three camera operations
 * differ only in the arguments they give Show, which does the switching and writes the preference;
 * ShowCamera maps a name to one of them. At start a routine feeds the stored name through the same
 * path, so startup and later switches behave alike.
 */
#include "debug/PlayerCameraTestBehaviour.h"

#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"

namespace Game::Scripts::DebugScripts {

void PlayerCameraTestBehaviour::OnCreate() {
    _animator = GetComponent<Engine::AnimatorComponent>();
    // Applied a moment later, once every object of the scene has been created.
    StartRoutine(ApplyStoredChoice());
}

Engine::Routine PlayerCameraTestBehaviour::ApplyStoredChoice() {
    co_yield Engine::Wait::Seconds(0.0f);
    const std::string stored = Engine::Preferences::Instance().GetString(PreferenceKey, DefaultCamera);
    // A name that is no camera changes nothing in ShowCamera, so the fallback is called here; it
    // also overwrites the bad value, and the warning does not come back at the next launch.
    if (!ShowCamera(stored)) {
        Engine::Log::Warning("The camera test's preference \"TestCam\" holds " + Engine::QuotedExcerpt(stored) +
                             ", which names no camera (FpsCam1, FpsCam2 or TpsCam); showing TpsCam and storing "
                             "it instead");
        TpsCam();
    }
}

// The names accepted here have to match the ones the three operations pass to Show, since those
// are what the next launch reads back.
bool PlayerCameraTestBehaviour::ShowCamera(std::string_view camera) {
    if (camera == "FpsCam1")
        FpsCam1();
    else if (camera == "FpsCam2")
        FpsCam2();
    else if (camera == "TpsCam")
        TpsCam();
    else
        return false;
    return true;
}

void PlayerCameraTestBehaviour::FpsCam1() { Show(_fpsCam1.Get(), false, 0.7f, "FpsCam1"); }
void PlayerCameraTestBehaviour::FpsCam2() { Show(_fpsCam2.Get(), false, 0.7f, "FpsCam2"); }
void PlayerCameraTestBehaviour::TpsCam() { Show(_tpsCam.Get(), true, 1.0f, "TpsCam"); }

// Sets the whole state on every call instead of undoing the previous camera, so it gives the same
// result from any starting point, including the scene as authored.
void PlayerCameraTestBehaviour::Show(Engine::GameObject* camera, bool thirdPerson, float movementSpeed,
                                     std::string_view stored) {
    for (const auto& object : _tpsObjects)
        if (Engine::GameObject* o = object.Get()) o->SetActive(thirdPerson);
    // The animator is optional: without one on this object the cameras still switch.
    if (Engine::AnimatorComponent* animator = _animator.Get()) animator->SetFloat("MovementSpeed", movementSpeed);
    for (Engine::GameObject* each : {_fpsCam1.Get(), _fpsCam2.Get(), _tpsCam.Get()})
        if (each) each->SetActive(each == camera);
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    prefs.SetString(PreferenceKey, stored);
    prefs.Save();
}

// Judges by the objects' active flags, not by the preference; if several are active, the first in
// the order FpsCam1, FpsCam2, TpsCam is returned.
Engine::GameObject* PlayerCameraTestBehaviour::ActiveCamera() const {
    for (Engine::GameObject* each : {_fpsCam1.Get(), _fpsCam2.Get(), _tpsCam.Get()})
        if (each && each->ActiveSelf()) return each;
    return nullptr;
}

void PlayerCameraTestBehaviour::Bind(Engine::FieldBinder<PlayerCameraTestBehaviour>& b) {
    b.Type("PlayerCameraTestBehaviour");
    b.Field("tpsObjects", &PlayerCameraTestBehaviour::_tpsObjects)
        .Hint("objects shown only with the third-person camera");
    b.Field("fpsCam1", &PlayerCameraTestBehaviour::_fpsCam1).Required().Hint("an object with a Camera");
    b.Field("fpsCam2", &PlayerCameraTestBehaviour::_fpsCam2).Required().Hint("an object with a Camera");
    b.Field("tpsCam", &PlayerCameraTestBehaviour::_tpsCam).Required().Hint("an object with a Camera");
}

}  // namespace Game::Scripts::DebugScripts
