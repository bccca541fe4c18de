#pragma once
// The engine's log: information, warning, error and exception entries.
// Entries go to standard error, one line each: control characters in an entry (line breaks
// included) are printed escaped (engine/core/Excerpt.h), so no text can forge or rewrite a line.
// A LogCapture in scope records the entries as they were written, so tests can assert the exact
// texts that were logged.

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogSeverity { Info, Warning, Error, Exception };

struct LogEntry {
    LogSeverity Severity;
    std::string Text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogSeverity::Info, text); }
    static void Warning(std::string_view text) { Write(LogSeverity::Warning, text); }
    static void Error(std::string_view text) { Write(LogSeverity::Error, text); }
    static void Exception(std::string_view text) { Write(LogSeverity::Exception, text); }
    static void Write(LogSeverity severity, std::string_view text) noexcept;

    // Standard-error echo; off in tests that expect errors, on by default.
    static void SetEchoToStderr(bool on) noexcept;
    // Lowest severity echoed to standard error (Info by default).
    static void SetEchoThreshold(LogSeverity lowest) noexcept;
};

// Records every entry written while it lives. Captures nest: each one sees the entries
// written during its own life. Echo to standard error is suppressed while any capture lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<LogEntry>& Entries() const { return _entries; }
    [[nodiscard]] std::vector<std::string> Texts(LogSeverity severity) const;
    [[nodiscard]] bool Contains(LogSeverity severity, std::string_view text) const;
    [[nodiscard]] size_t Count(LogSeverity severity) const;
    void Clear() { _entries.clear(); }

private:
    friend class Log;
    std::vector<LogEntry> _entries;
};

const char* ToString(LogSeverity severity) noexcept;

}  // namespace Engine
