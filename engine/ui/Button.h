#pragma once
// A button: raises Clicked when a press that went down on it is released on it (EventSystem.h),
// while it is interactable and live. Its target graphic (the image on its object unless the
// template names another) looks pressed while held and dimmed while not interactable.
//
//   _claim = button.AddListener(this, &GameOverPanel::OnRegularClaimButtonClicked);  // kept as a member
//   button.RemoveListener(this, &PopupView::CloseButtonClicked);                     // by identity

#include <utility>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::UI {

class Button;
class Graphic;

// Every button's clicks, per runtime.
struct ButtonEvents {
    Event<Button*> AnyClicked;
};

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    static constexpr Color PressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    static constexpr Color DisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    static void Bind(FieldBinder<Button>& b);

    [[nodiscard]] bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    [[nodiscard]] Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);

    // Raised on every click, handlers in subscription order.
    Event<> Clicked;
    // Raised on a click of any button, before its own Clicked (a click sound, a tap counter).
    static constexpr RuntimeEvent<&ButtonEvents::AnyClicked> AnyClicked{};
    // Click listeners: a member function, a plain function or a callable. Keep the subscription;
    // dropping it removes the listener.
    template <class... Args>
    [[nodiscard]] Subscription AddListener(Args&&... args) {
        return Clicked.Subscribe(std::forward<Args>(args)...);
    }
    // Removes the last listener added with this object and member function (or function).
    template <class... Args>
    bool RemoveListener(Args&&... args) {
        return Clicked.Unsubscribe(std::forward<Args>(args)...);
    }
    void RemoveAllListeners() { Clicked.Clear(); }

    // Clicks it as a finger would (tests, tools): only while interactable and live.
    void Press();

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;
    void OnPointerClick(const PointerEventData& eventData) override;

protected:
    void OnCreate() override;
    void OnDisable() override;

private:
    void ApplyTint();

    Ref<Graphic> _targetGraphic;
    bool _interactable = true;
    bool _held = false;
};

}  // namespace Engine::UI
