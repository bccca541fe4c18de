#pragma once
// Text that came from outside (content files, a server's answers, the command line) as it may be
// quoted in an error or a log line: short, and printable, so that a value cannot flood the
// terminal nor forge lines or colours in it.
//
//   Excerpt("Bogus\x1b[2J")            -> Bogus\x1b[2J      (ESC written as the four characters \x1b)
//   Excerpt(fiftyMegabytes)            -> the first 80 bytes, then "... (52428720 more bytes)"
//   EscapeControl("line\r\nforged")    -> line\r\nforged     (one line)
//
// Escaped: the control characters (below 0x20, and 0x7f) as \n, \r, \t or \xNN, the C1 controls
// (U+0080..U+009F) and bytes that are not valid UTF-8 as \xNN of each byte. Valid UTF-8 text,
// backslashes included, is kept as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

// The bytes of input an excerpt keeps: enough to recognise a value, short enough for one line.
inline constexpr size_t ExcerptBytes = 80;

// The first `maxBytes` bytes of `text` (fewer, to end on a whole character), escaped, followed
// by "... (N more bytes)" when anything was left out.
[[nodiscard]] std::string Excerpt(std::string_view text, size_t maxBytes = ExcerptBytes);
// The excerpt in double quotes, the note after them: "Bogus" or "aaaa"... (52428720 more bytes).
[[nodiscard]] std::string QuotedExcerpt(std::string_view text, size_t maxBytes = ExcerptBytes);
// All of `text`, escaped.
[[nodiscard]] std::string EscapeControl(std::string_view text);
// True when `text` has nothing to escape.
[[nodiscard]] bool IsPrintable(std::string_view text);
// Appends the escaped `text` to `out`.
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace Engine
