#pragma once
// The options container of the in-game debug options panel: named actions, listed by the panel
// under their names. The three camera actions drive the camera test of the loaded scene.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Game::Scripts::DebugScripts {

struct DebugAction {
    std::string_view Name;
    // What happened, for the panel's status line.
    std::function<std::string()> Run;
};

class DebugOptions {
public:
    // FpsCam1, FpsCam2, TpsCam, in that order.
    [[nodiscard]] static std::span<const DebugAction> Actions();
    // Runs the action of that name; a line saying what happened ("no action named ..." for an
    // unknown one).
    static std::string Run(std::string_view name);
};

}  // namespace Game::Scripts::DebugScripts
