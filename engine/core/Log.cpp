#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Excerpt.h"

namespace Engine {
namespace {
std::vector<LogCapture*>& Captures() {
    // Built on first use, so a capture or log call made during static initialisation still finds a
    // constructed list.
    static std::vector<LogCapture*> captures;
    return captures;
}
bool g_echo = true;
LogSeverity g_echoThreshold = LogSeverity::Info;
}  // namespace

const char* ToString(LogSeverity severity) noexcept {
    switch (severity) {
        case LogSeverity::Info:
            return "info";
        case LogSeverity::Warning:
            return "warning";
        case LogSeverity::Error:
            return "error";
        case LogSeverity::Exception:
            return "exception";
    }
    return "?";
}

void Log::Write(LogSeverity severity, std::string_view text) noexcept {
    try {
        auto& captures = Captures();
        for (LogCapture* capture : captures) capture->_entries.push_back({severity, std::string(text)});
        if (g_echo && captures.empty() && severity >= g_echoThreshold) {
            // One entry is one line, whatever its text holds: a line break, a carriage return or a
            // terminal escape that came with a server's answer or a content file is printed
            // escaped, so it can neither start a line of its own nor rewrite one.
            std::string escaped;
            if (!IsPrintable(text)) {
                AppendEscaped(escaped, text);
                text = escaped;
            }
            std::fprintf(stderr, "[%s] %.*s\n", ToString(severity), static_cast<int>(text.size()), text.data());
        }
    } catch (...) {
        // Logging never throws and never changes control flow.
    }
}

void Log::SetEchoToStderr(bool on) noexcept { g_echo = on; }
void Log::SetEchoThreshold(LogSeverity lowest) noexcept { g_echoThreshold = lowest; }

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
    auto& captures = Captures();
    // Removal is by address, so captures may end in any order, not just newest first.
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

std::vector<std::string> LogCapture::Texts(LogSeverity severity) const {
    std::vector<std::string> texts;
    for (const auto& entry : _entries)
        if (entry.Severity == severity) texts.push_back(entry.Text);
    return texts;
}

// The whole text must match; a capture holding "load failed" does not contain "load".
bool LogCapture::Contains(LogSeverity severity, std::string_view text) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const LogEntry& e) { return e.Severity == severity && e.Text == text; });
}

size_t LogCapture::Count(LogSeverity severity) const {
    return static_cast<size_t>(
        std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) { return e.Severity == severity; }));
}

}  // namespace Engine
