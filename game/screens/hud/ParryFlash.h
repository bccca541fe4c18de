#pragma once
// A white flash over the whole screen when the swords clash on a parry: it shows at once and
// fades out over FadeSeconds of real time (so it fades through the hit-stop too). Its own canvas
// sits over the scene and under every panel, so the HUD stays readable through it; the image
// catches no pointer, and is disabled (not drawn) between flashes.
//
//   Views::ParryFlash::Create(&keptObject.GetTransform());

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"

namespace Engine {
class Transform;
}
namespace Engine::UI {
class Image;
}

namespace Game::Scripts::Views {

class ParryFlash : public Engine::Component {
public:
    static constexpr float PeakAlpha = 0.55f;
    static constexpr float FadeSeconds = 0.15f;
    static constexpr int SortingOrder = -1;  // under the panels (0), popups (10), overlays (20), the fade (100)

    // An object "ParryFlash" under `parent` with its canvas, its image and this component.
    static ParryFlash& Create(Engine::Transform* parent);

    // Shows the flash at full strength (a clash calls it).
    void Flash();
    [[nodiscard]] Engine::UI::Image* FlashImage() const { return _image.Get(); }

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::UI::Image> _image;
    float _left = 0.0f;  // real seconds of the fade left
    Engine::Subscription _clashed;
};

}  // namespace Game::Scripts::Views
