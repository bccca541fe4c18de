/*
 * Builds a full-screen white image on its own canvas and fades it whenever the weapons' clash
 * event fires. Create makes the objects, OnCreate finds the image and subscribes, Flash starts the
 * countdown in _left, and OnUpdate turns the time left into alpha. A _left of zero or less means
 * that no flash is running.
 */
#include "game/screens/hud/ParryFlash.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/play/combat/WeaponBehaviour.h"

namespace Game::Scripts::Views {

ParryFlash& ParryFlash::Create(Engine::Transform* parent) {
    Engine::GameObject& object = Engine::GameObject::Create("ParryFlash");
    if (parent) object.GetTransform().SetParent(parent, false);
    object.AddComponent<Engine::UI::RectTransform>();
    object.AddComponent<Engine::UI::Canvas>().SetSortingOrder(SortingOrder);
    Engine::GameObject& cover = Engine::GameObject::Create("Flash");
    cover.GetTransform().SetParent(&object.GetTransform(), false);
    cover.AddComponent<Engine::UI::RectTransform>().Stretch();
    Engine::UI::Image& image = cover.AddComponent<Engine::UI::Image>();
    image.SetRaycastTarget(false);
    image.SetColor(Engine::Color{1.0f, 1.0f, 1.0f, 0.0f});
    image.SetEnabled(false);
    // Added last, because OnCreate searches the children for the image, which has to exist by
    // then.
    return object.AddComponent<ParryFlash>();
}

void ParryFlash::OnCreate() {
    for (Engine::UI::Image* image : GetGameObject().GetComponentsInChildren<Engine::UI::Image>(true)) _image = image;
    _clashed = Behaviours::WeaponBehaviour::Clashed.Subscribe([this](Engine::Vector3) { Flash(); });
}

void ParryFlash::OnDestroy() { _clashed.Reset(); }

void ParryFlash::Flash() {
    // A clash during a fade restarts it at full length; flashes do not add up.
    _left = FadeSeconds;
    if (Engine::UI::Image* image = _image.Get()) {
        image->SetColor(Engine::Color{1.0f, 1.0f, 1.0f, PeakAlpha});
        image->SetEnabled(true);
    }
}

void ParryFlash::OnUpdate() {
    if (_left <= 0.0f) return;
    // Counted down before the image is checked, so the flash runs out even if the image is gone.
    _left -= Engine::Time::UnscaledDeltaTime();
    Engine::UI::Image* image = _image.Get();
    if (!image) return;
    if (_left <= 0.0f) {
        _left = 0.0f;
        image->SetEnabled(false);
        return;
    }
    // Linear fade: with 0.075 of the 0.15 seconds left, alpha is 0.55 * 0.5 = 0.275. The branch
    // above has already handled zero and below, so alpha never turns negative.
    image->SetColor(Engine::Color{1.0f, 1.0f, 1.0f, PeakAlpha * _left / FadeSeconds});
}

}  // namespace Game::Scripts::Views
