#pragma once
// Tagged logger, one per class: "[ClassName] [prefix]: message", filtered by a threshold
// level and by the process-wide switch IsDebugModeOn (off at start; a build that wants log
// output turns it on). Logging never throws and never changes control flow. Lines go out through
// the engine's log, which prints each on one line with its control characters escaped; callers
// quote what a server sent as an excerpt (engine/core/Excerpt.h).

#include <string>
#include <string_view>

namespace CobaltLog {

enum class DebugLevels { None = 0, Debug = 5, Info = 10, Warning = 20, Exception = 30, Error = 40, Special = 50 };

class CobLog {
public:
    CobLog(const std::string& componentName, DebugLevels debugLevel);

    // Threshold: a message passes when DebugLevel is at or below the message's level.
    DebugLevels DebugLevel;
    // Process-wide on purpose, like the engine's log it writes to: it chooses what the process
    // prints (the command line sets it before any runtime exists), it is not state of a run.
    static inline bool IsDebugModeOn = false;

    // "[name] ", or the empty string for an empty name.
    [[nodiscard]] const std::string& ComponentName() const { return _componentName; }

    void Debug(std::string_view message, std::string_view prefix = {}) const;
    void Info(std::string_view message, std::string_view prefix = {}) const;
    void Warning(std::string_view message, std::string_view prefix = {}) const;
    void Error(std::string_view message, std::string_view prefix = {}) const;

private:
    [[nodiscard]] bool Passes(DebugLevels level) const;
    [[nodiscard]] std::string Compose(std::string_view message, std::string_view prefix) const;
    std::string _componentName;
};

}  // namespace CobaltLog
