/*
 * Switches a close button and its companion objects together, holding at most one click
 * subscription at a time.
 */
#include "sdk/navigation/Models/CloseButtonSet.h"

namespace CobaltNavigation::Models {

bool CloseButtonSet::IsShown() const {
    const CloseButtonElement* button = Button.Get();
    return button && button->GetGameObject().ActiveSelf();
}

void CloseButtonSet::SetVisible(bool visible, std::function<void()> onClick) {
    CloseButtonElement* button = Button.Get();
    if (!button) return;
    for (const auto& element : Elements)
        if (Engine::GameObject* object = element.Get()) object->SetActive(visible);
    button->GetGameObject().SetActive(visible);
    // The old subscription goes first, so showing twice still gives one call per click.
    _click.Reset();
    if (visible && onClick) _click = button->AddListener(std::move(onClick));
}

}  // namespace CobaltNavigation::Models
