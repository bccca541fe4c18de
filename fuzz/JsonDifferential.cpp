// The SDK's JSON reader against nlohmann::json on the texts both accept. Where nlohmann reads a
// text as strict JSON, our lenient reader must read the same tree: the same kinds, strings and
// member order, numbers equal wherever both read them exactly, and a later duplicate key
// replacing the value at the first one's place (nlohmann's ordered_json does the same). Texts the
// rules treat differently are skipped: any holding a NUL byte (nlohmann ends the text there,
// ours reads on), deeper than Json::MaxDepth, integers beyond 64 bits
// (ours reads 0), doubles beyond the double range (nlohmann reads infinity, ours 0), and numbers
// with an exponent but no full stop (ours reads them as integers, or 0 when not whole).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sdk/utils/Json.h"

using CobaltUtils::Json;
using CobaltUtils::JsonParseError;
using CobaltUtils::JsonType;
using CobaltUtils::JsonValue;
using Ordered = nlohmann::ordered_json;

namespace {

enum class Verdict { Same, Differ, Skip };

// A number word of the text holding an exponent but no full stop ("1e5"): our reader's integer
// rules apply to it. Found by the number's own text, which nlohmann does not keep, so the whole
// text is scanned once.
bool HasIntegerWithExponent(std::string_view text) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            bool stop = false;
            bool exponent = false;
            while (i < text.size() && std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos) {
                stop |= text[i] == '.';
                exponent |= text[i] == 'e' || text[i] == 'E';
                ++i;
            }
            if (exponent && !stop) return true;
            --i;
        }
    }
    return false;
}

Verdict Compare(const JsonValue& ours, const Ordered& theirs, int depth) {
    if (depth > Json::MaxDepth) return Verdict::Skip;
    switch (theirs.type()) {
        case Ordered::value_t::null:
            return ours.IsNone() ? Verdict::Same : Verdict::Differ;
        case Ordered::value_t::boolean:
            return ours.IsBool() && ours.AsBool() == theirs.get<bool>() ? Verdict::Same : Verdict::Differ;
        case Ordered::value_t::number_unsigned: {
            const auto number = theirs.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Verdict::Skip;
            return ours.IsInt() && ours.AsInt() == static_cast<std::int64_t>(number) ? Verdict::Same : Verdict::Differ;
        }
        case Ordered::value_t::number_integer:
            return ours.IsInt() && ours.AsInt() == theirs.get<std::int64_t>() ? Verdict::Same : Verdict::Differ;
        case Ordered::value_t::number_float: {
            const double number = theirs.get<double>();
            if (!std::isfinite(number)) return Verdict::Skip;
            // nlohmann reads "-5" beyond 64 bits as a double; ours reads 0 there.
            if (!ours.IsDouble()) return ours.IsInt() && ours.AsInt() == 0 ? Verdict::Skip : Verdict::Differ;
            return ours.AsDouble() == number ? Verdict::Same : Verdict::Differ;
        }
        case Ordered::value_t::string:
            return ours.IsString() && ours.AsString() == theirs.get_ref<const std::string&>() ? Verdict::Same
                                                                                              : Verdict::Differ;
        case Ordered::value_t::array: {
            if (!ours.IsArray() || ours.AsArray().size() != theirs.size()) return Verdict::Differ;
            Verdict verdict = Verdict::Same;
            for (std::size_t i = 0; i < theirs.size(); ++i) {
                const Verdict item = Compare(ours.AsArray()[i], theirs[i], depth + 1);
                if (item == Verdict::Differ) return item;
                if (item == Verdict::Skip) verdict = item;
            }
            return verdict;
        }
        case Ordered::value_t::object: {
            if (!ours.IsObject() || ours.AsObject().Size() != theirs.size()) return Verdict::Differ;
            Verdict verdict = Verdict::Same;
            auto member = ours.AsObject().begin();
            for (const auto& [key, value] : theirs.items()) {
                if (member->first != key) return Verdict::Differ;
                const Verdict item = Compare(member->second, value, depth + 1);
                if (item == Verdict::Differ) return item;
                if (item == Verdict::Skip) verdict = item;
                ++member;
            }
            return verdict;
        }
        default:
            return Verdict::Skip;  // binary values and discarded ones: not produced by parse()
    }
}

int Depth(const Ordered& value) {
    int deepest = 0;
    if (value.is_structured())
        for (const auto& item : value) deepest = std::max(deepest, Depth(item));
    return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string_view::npos) return 0;
    const Ordered theirs = Ordered::parse(text.begin(), text.end(), nullptr, false);
    if (theirs.is_discarded() || HasIntegerWithExponent(text)) return 0;
    JsonValue ours;
    try {
        ours = Json::Deserialize(text);
    } catch (const JsonParseError&) {
        if (Depth(theirs) > Json::MaxDepth) return 0;
        __builtin_trap();  // strict JSON that our reader refuses
    }
    if (Compare(ours, theirs, 0) == Verdict::Differ) __builtin_trap();
    return 0;
}
