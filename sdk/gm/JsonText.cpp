/*
 * Picks the text by the value's kind; the empty result for lists, maps and none looks the same as
 * an empty string, so a caller that cares checks the kind first.
 */
#include "sdk/gm/JsonText.h"

#include "engine/core/Format.h"

namespace CobaltGM {

std::string TextOf(const CobaltUtils::JsonValue& value) {
    switch (value.Type()) {
        case CobaltUtils::JsonType::Int:
            return std::to_string(value.AsInt());
        case CobaltUtils::JsonType::Double:
            return Engine::Format::General(value.AsDouble());
        case CobaltUtils::JsonType::String:
            return std::string(value.AsString());
        case CobaltUtils::JsonType::Bool:
            return value.AsBool() ? "True" : "False";
        default:
            return {};
    }
}

}  // namespace CobaltGM
