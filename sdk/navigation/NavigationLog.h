#pragma once
// Debug lines of the navigation framework are composed only when the logger would write them:
// a panel change in a warm game must not allocate for a message that is filtered out.

#include <utility>

#include "sdk/log/CobLog.h"

namespace CobaltNavigation {

// Whether `log` writes messages of `level`.
inline bool Writes(const CobaltLog::CobLog& log, CobaltLog::DebugLevels level) {
    return CobaltLog::CobLog::IsDebugModeOn && static_cast<int>(log.DebugLevel) <= static_cast<int>(level);
}

template <class Compose>
void DebugLine(const CobaltLog::CobLog& log, Compose&& compose) {
    if (Writes(log, CobaltLog::DebugLevels::Debug)) log.Debug(std::forward<Compose>(compose)());
}

template <class Compose>
void InfoLine(const CobaltLog::CobLog& log, Compose&& compose) {
    if (Writes(log, CobaltLog::DebugLevels::Info)) log.Info(std::forward<Compose>(compose)());
}

}  // namespace CobaltNavigation
