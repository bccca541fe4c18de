/*
 * Ties the panel's buttons to the debug actions purely by object name, and opens or closes the
 * panel with a key. OnCreate copies each matching name into a click handler, which later hands it
 * to DebugOptions::Run and shows the answer in the status text. Whether the panel is open is not
 * stored here but read from the panel object's own active flag.
 */
#include "debug/DebugOptionsPanel.h"

#include <algorithm>

#include "debug/DebugOptions.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"

namespace Game::Scripts::DebugScripts {

void DebugOptionsPanel::OnCreate() {
    for (const auto& ref : _buttons) {
        Engine::UI::Button* button = ref.Get();
        if (!button) continue;
        const std::string name = button->GetGameObject().Name();
        const auto actions = DebugOptions::Actions();
        if (std::none_of(actions.begin(), actions.end(), [&](const DebugAction& a) { return a.Name == name; })) {
            Engine::Log::Error("The debug options panel's button " + Engine::QuotedExcerpt(name) +
                               " names no debug action (FpsCam1, FpsCam2, TpsCam); rename its object to the "
                               "action it runs");
            continue;
        }
        // The handler owns a copy of the name because it runs long after this loop's local is
        // gone. The status text is looked up at each click, so a panel without one still runs its
        // actions.
        _clicks.push_back(button->AddListener([this, name] {
            const std::string line = DebugOptions::Run(name);
            if (Engine::UI::Text* status = _status.Get()) status->SetText(line);
        }));
    }
    // The opposite check: a button may name no action, and an action may have no button. Either is
    // logged, and the remaining buttons keep working.
    for (const DebugAction& action : DebugOptions::Actions())
        if (!ButtonFor(action.Name))
            Engine::Log::Error("The debug options panel has no button for the action \"" + std::string(action.Name) +
                               "\"; add one named after it to its \"buttons\"");
}

void DebugOptionsPanel::OnUpdate() {
    if (Engine::Input::GetKeyDown(ToggleKey)) SetOpen(!IsOpen());
}

// An unset panel reference counts as closed, and SetOpen then does nothing.
bool DebugOptionsPanel::IsOpen() const {
    const Engine::GameObject* panel = _panel.Get();
    return panel && panel->ActiveSelf();
}

void DebugOptionsPanel::SetOpen(bool open) {
    if (Engine::GameObject* panel = _panel.Get()) panel->SetActive(open);
}

std::vector<std::string> DebugOptionsPanel::ListedActions() const {
    std::vector<std::string> names;
    for (const auto& ref : _buttons)
        if (const Engine::UI::Button* button = ref.Get()) names.push_back(button->GetGameObject().Name());
    return names;
}

// The comparison is exact and case-sensitive; when two buttons carry the same name, the first in
// the list is returned.
Engine::UI::Button* DebugOptionsPanel::ButtonFor(std::string_view action) const {
    for (const auto& ref : _buttons)
        if (Engine::UI::Button* button = ref.Get(); button && button->GetGameObject().Name() == action) return button;
    return nullptr;
}

void DebugOptionsPanel::Bind(Engine::FieldBinder<DebugOptionsPanel>& b) {
    b.Type("DebugOptionsPanel");
    b.Field("panel", &DebugOptionsPanel::_panel).Required().Hint("the panel's object, authored inactive");
    b.Field("buttons", &DebugOptionsPanel::_buttons).Hint("one Button per debug action, named after it");
    b.Field("status", &DebugOptionsPanel::_status).Hint("a Text");
}

}  // namespace Game::Scripts::DebugScripts
