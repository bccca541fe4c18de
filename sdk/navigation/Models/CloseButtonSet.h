#pragma once
// The close button of a popup or overlay and the scene objects shown and hidden with it.
// Shown, the button calls the view back when clicked; hidden, it does not.

#include <functional>
#include <utility>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"
#include "engine/ui/Button.h"

namespace CobaltNavigation::Models {

using CloseButtonElement = Engine::UI::Button;

class CloseButtonSet {
public:
    [[nodiscard]] bool IsSet() const { return static_cast<bool>(Button); }
    // The button is set and its scene object is active.
    [[nodiscard]] bool IsShown() const;
    // Shows or hides the button and its elements; shown, a click calls `onClick` (once per
    // click however often it is shown), hidden, it calls nothing.
    void SetVisible(bool visible, std::function<void()> onClick);

    // Binds the "closeButton" and "closeButtonElements" fields of a view of type T to its
    // `CloseButton`.
    template <class T>
    static void Bind(Engine::FieldBinder<T>& b) {
        b.template Field<Engine::Ref<CloseButtonElement>>(
            "closeButton",
            [](T& view, Engine::Ref<CloseButtonElement> button) { view.CloseButton.Button = std::move(button); });
        b.template Field<std::vector<Engine::Ref<Engine::GameObject>>>(
            "closeButtonElements",
            [](T& view, std::vector<Engine::Ref<Engine::GameObject>>
                            elements) {  // NOLINT(performance-unnecessary-value-param): moved from
                view.CloseButton.Elements = std::move(elements);
            });
    }

    Engine::Ref<CloseButtonElement> Button;
    std::vector<Engine::Ref<Engine::GameObject>> Elements;

private:
    Engine::Subscription _click;
};

}  // namespace CobaltNavigation::Models
