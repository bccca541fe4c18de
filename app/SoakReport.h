#pragma once
// The figures a long run watches to show that nothing piles up from level to level: memory,
// and the sizes of the routine registry, the event subscriptions, the tween pool and the
// preference store. Read between frames, only when asked for (--soak-report).

#include <string>

namespace Game::Scripts::Controllers {
class GameSession;
}

namespace App {

// One line: "soak levels=12 rss_kib=... heap_bytes=... routines=... keyed_routines=...
// subscriptions=... tweens=... tween_slots=... objects=... prefs_keys=... prefs_bytes=...".
std::string SoakReportLine(Game::Scripts::Controllers::GameSession& session);

}  // namespace App
