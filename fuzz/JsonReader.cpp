// The SDK's JSON reader on arbitrary bytes: it must return a tree or raise JsonParseError, and
// every tree it returns must survive a walk, a deep copy and a comparison with that copy.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/utils/Json.h"

using CobaltUtils::Json;
using CobaltUtils::JsonParseError;
using CobaltUtils::JsonType;
using CobaltUtils::JsonValue;

namespace {

// Touches every value, so that a bad pointer or size inside the tree is found here.
std::size_t Walk(const JsonValue& value) {
    std::size_t count = 1;
    switch (value.Type()) {
        case JsonType::String:
            count += value.AsString().size();
            break;
        case JsonType::Array:
            for (const JsonValue& item : value.AsArray()) count += Walk(item);
            break;
        case JsonType::Object:
            for (const auto& member : value.AsObject()) {
                count += member.first.size() + Walk(member.second);
                if (value.AsObject().Find(member.first) != &member.second) __builtin_trap();  // keys are unique
            }
            break;
        default:
            break;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const JsonValue root = Json::Deserialize(text);
        const std::size_t seen = Walk(root);
        const JsonValue copy = root;  // NOLINT(performance-unnecessary-copy-initialization): the copy is under test
        if (!(copy == root) || Walk(copy) != seen) __builtin_trap();  // a copy is an equal tree
    } catch (const JsonParseError&) {
        // refused text: the documented outcome
    }
    return 0;
}
