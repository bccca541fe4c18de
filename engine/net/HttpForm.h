#pragma once
// An application/x-www-form-urlencoded body: fields in the order they were added, names and
// values taken as UTF-8 bytes.
//
// Encoding follows the HTML form serializer: ASCII letters, digits and "*-._" stay as they are,
// a space becomes "+", every other byte becomes %XX (upper-case hex). So "a&b=c+d ö" travels as
// "a%26b%3Dc%2Bd+%C3%B6": no value can end a field early or turn into another field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct HttpFormField {
    std::string Name;
    std::string Value;
};

class HttpForm {
public:
    // The same name may be added twice; both fields travel, in order.
    HttpForm& AddField(std::string_view name, std::string_view value);
    // Integers (and bools, as 1 and 0) in decimal.
    HttpForm& AddField(std::string_view name, int64_t value);

    [[nodiscard]] const std::vector<HttpFormField>& Fields() const { return _fields; }
    [[nodiscard]] bool Empty() const { return _fields.empty(); }
    // "name=value&name=value", each part percent-encoded.
    [[nodiscard]] std::string Encode() const;

    // One name or value as it appears in the body.
    [[nodiscard]] static std::string Escape(std::string_view text);
    static void AppendEscaped(std::string& out, std::string_view text);

private:
    std::vector<HttpFormField> _fields;
};

}  // namespace Engine
