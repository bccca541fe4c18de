/*
 * Builds the body text of a URL-encoded form from its name and value pairs; Encode and Escape both
 * write through AppendEscaped, so a lone part and a whole body are escaped alike.
 */
#include "engine/net/HttpForm.h"

namespace Engine {

namespace {
bool KeptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}
}  // namespace

HttpForm& HttpForm::AddField(std::string_view name, std::string_view value) {
    _fields.push_back({std::string(name), std::string(value)});
    return *this;
}

HttpForm& HttpForm::AddField(std::string_view name, int64_t value) { return AddField(name, std::to_string(value)); }

void HttpForm::AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // Where char is signed, byte 0xC3 would be negative and the shift below would index before
        // Hex; unsigned, it gives Hex[12] and Hex[3], so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsIs(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
}

std::string HttpForm::Escape(std::string_view text) {
    std::string out;
    // A lower bound: an escaped byte grows to three characters.
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string HttpForm::Encode() const {
    std::string body;
    for (size_t i = 0; i < _fields.size(); ++i) {
        if (i > 0) body += '&';
        AppendEscaped(body, _fields[i].Name);
        body += '=';
        AppendEscaped(body, _fields[i].Value);
    }
    return body;
}

}  // namespace Engine
