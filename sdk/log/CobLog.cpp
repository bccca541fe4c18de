/*
 * Each logging call tests its level in Passes first and has Compose build the text only
 * afterwards, so a filtered message costs no string building here.
 */
#include "sdk/log/CobLog.h"

#include "engine/core/Log.h"

namespace CobaltLog {

CobLog::CobLog(const std::string& componentName, DebugLevels debugLevel)
    : DebugLevel(debugLevel), _componentName(componentName.empty() ? std::string() : "[" + componentName + "] ") {}

bool CobLog::Passes(DebugLevels level) const {
    // A higher threshold lets less through: at Info (10), a Debug message fails because 10 <= 5 is
    // false, while Warning (20) passes.
    return IsDebugModeOn && static_cast<int>(DebugLevel) <= static_cast<int>(level);
}

std::string CobLog::Compose(std::string_view message, std::string_view prefix) const {
    std::string text = _componentName;
    if (!prefix.empty()) {
        text += '[';
        text += prefix;
        text += ']';
    }
    // Name "Shop" with prefix "Buy" gives "[Shop] [Buy]: text"; without a prefix the name's
    // trailing space stays, giving "[Shop] : text".
    text += ": ";
    text += message;
    return text;
}

void CobLog::Debug(std::string_view message, std::string_view prefix) const {
    if (Passes(DebugLevels::Debug)) Engine::Log::Warning("[DEBUG] " + Compose(message, prefix));
}
void CobLog::Info(std::string_view message, std::string_view prefix) const {
    if (Passes(DebugLevels::Info)) Engine::Log::Info(Compose(message, prefix));
}
void CobLog::Warning(std::string_view message, std::string_view prefix) const {
    if (Passes(DebugLevels::Warning)) Engine::Log::Warning(Compose(message, prefix));
}
void CobLog::Error(std::string_view message, std::string_view prefix) const {
    if (Passes(DebugLevels::Error)) Engine::Log::Error(Compose(message, prefix));
}

}  // namespace CobaltLog
