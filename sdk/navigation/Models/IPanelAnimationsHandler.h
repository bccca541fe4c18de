#pragma once
// A panel that plays animations when it opens may implement this: the popup manager holds
// popups back until the active panel reports its animations finished.

#include "engine/events/Event.h"

namespace CobaltNavigation::Models {

class IPanelAnimationsHandler {
public:
    virtual ~IPanelAnimationsHandler() = default;
    // Whether the animations were skipped.
    Engine::Event<bool> AllAnimationsFinished;
    [[nodiscard]] virtual bool IsAnimationsFinished() const = 0;
};

}  // namespace CobaltNavigation::Models
