#include "engine/core/Excerpt.h"

#include <algorithm>

namespace Engine {

namespace {

bool Continuation(unsigned char c) { return c >= 0x80 && c <= 0xbf; }

// The length of the character starting at `at` and whether it may be printed as it is. A byte
// that starts no valid UTF-8 sequence is a character of one byte that may not.
size_t Character(std::string_view text, size_t at, bool& printable) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    printable = false;
    if (lead < 0x80) {
        printable = lead >= 0x20 && lead != 0x7f;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;  // overlong
        if (lead == 0xed) high = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;  // overlong
        if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
    } else
        return 1;
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 1;
    for (size_t i = 2; i < length; ++i)
        if (!Continuation(byte(at + i))) return 1;
    // U+0080..U+009F are control characters too (some terminals take U+009B as an escape).
    printable = !(lead == 0xc2 && byte(at + 1) <= 0x9f);
    return length;
}

void AppendByteEscape(std::string& out, unsigned char c) {
    static constexpr char Hex[] = "0123456789abcdef";
    switch (c) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xf];
    }
}

// Appends the whole characters of `text` that fit in its first `maxBytes` bytes; returns how
// many bytes of it were taken.
size_t AppendUpTo(std::string& out, std::string_view text, size_t maxBytes) {
    size_t at = 0;
    while (at < text.size()) {
        bool printable = false;
        const size_t length = Character(text, at, printable);
        if (at + length > maxBytes) break;
        if (printable)
            out.append(text.substr(at, length));
        else
            for (size_t i = 0; i < length; ++i) AppendByteEscape(out, static_cast<unsigned char>(text[at + i]));
        at += length;
    }
    return at;
}

void AppendLeftOut(std::string& out, size_t left) {
    if (left > 0) out += "... (" + std::to_string(left) + (left == 1 ? " more byte)" : " more bytes)");
}

}  // namespace

std::string Excerpt(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 32);
    AppendLeftOut(out, text.size() - AppendUpTo(out, text, maxBytes));
    return out;
}

std::string QuotedExcerpt(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    out.reserve(std::min(text.size(), maxBytes) + 34);
    const size_t taken = AppendUpTo(out, text, maxBytes);
    out += '"';
    AppendLeftOut(out, text.size() - taken);
    return out;
}

bool IsPrintable(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        bool printable = false;
        at += Character(text, at, printable);
        if (!printable) return false;
    }
    return true;
}

std::string EscapeControl(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    AppendUpTo(out, text, text.size());
}

}  // namespace Engine
