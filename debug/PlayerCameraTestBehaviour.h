#pragma once
// The camera test: switches its test scene between two first-person cameras and a third-person
// one, and remembers the choice under the preference "TestCam" ("FpsCam1", "FpsCam2" or
// "TpsCam"), so the next launch opens with the same camera. The first-person cameras hide the
// objects that only the third-person view shows and slow the fighter's stride ("MovementSpeed"
// of the animator on the same object). The debug options panel's camera actions call the three
// operations.

#include <string_view>
#include <vector>

#include "engine/anim/AnimatorComponent.h"
#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Game::Scripts::DebugScripts {

class PlayerCameraTestBehaviour : public Engine::Component {
public:
    // The preference key and the value a first launch starts with.
    static constexpr std::string_view PreferenceKey = "TestCam";
    static constexpr std::string_view DefaultCamera = "TpsCam";

    // Template fields: "tpsObjects" (paths of the objects shown only with the third-person
    // camera), "fpsCam1", "fpsCam2", "tpsCam" (the three camera objects).
    static void Bind(Engine::FieldBinder<PlayerCameraTestBehaviour>& binder);

    void FpsCam1();
    void FpsCam2();
    void TpsCam();
    // Calls the operation named `camera`; false (and nothing changes) for another name.
    bool ShowCamera(std::string_view camera);

    // The camera object shown now, none before the stored choice was applied.
    [[nodiscard]] Engine::GameObject* ActiveCamera() const;

protected:
    void OnCreate() override;

private:
    Engine::Routine ApplyStoredChoice();
    void Show(Engine::GameObject* camera, bool thirdPerson, float movementSpeed, std::string_view stored);

    std::vector<Engine::Ref<Engine::GameObject>> _tpsObjects;
    Engine::Ref<Engine::GameObject> _fpsCam1;
    Engine::Ref<Engine::GameObject> _fpsCam2;
    Engine::Ref<Engine::GameObject> _tpsCam;
    Engine::Ref<Engine::AnimatorComponent> _animator;
};

}  // namespace Game::Scripts::DebugScripts
