/*
 * Parses the raw text of a tracker response, keeps it only if it is an object, and accepts it only
 * when its return code reads as 0. Each failure ends in false and an Error log.
 */
#include "sdk/gm/CobGmHelper.h"

#include <charconv>
#include <string>

#include "engine/core/Excerpt.h"
#include "sdk/gm/JsonText.h"

namespace CobaltGM {

using CobaltUtils::JsonValue;

const CobaltLog::CobLog& CobGmHelper::Log() {
    static const CobaltLog::CobLog log("CobGmHelper", CobaltLog::DebugLevels::Info);
    return log;
}

bool CobGmHelper::GetServerResult(std::string_view response, JsonValue& result) {
    try {
        JsonValue root = CobaltUtils::Json::Deserialize(response);
        // Any other root, such as an array, becomes an empty value and fails below with code -1.
        result = root.IsObject() ? std::move(root) : JsonValue();
        int32_t code = -1;
        const JsonValue* member = result.IsObject() ? result.AsObject().Find("ServerReturnCode") : nullptr;
        std::string text;
        if (member) {
            text = TextOf(*member);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
            const bool parsed = error == std::errc() && end == text.data() + text.size();
            // "12x" would leave 12 and an overflow -1, so unparsed text is reported as 0 with the
            // text beside it.
            if (!parsed) code = 0;
            if (parsed && code == 0) return true;
        }
        std::string message = "Server Error! ServerReturnCode: " + std::to_string(code);
        if (member) message += " result[\"ServerReturnCode\"] = " + Engine::Excerpt(text);
        Log().Error(message);
        return false;
    } catch (...) {
        Log().Error("Response CAN NOT be parsed: " + Engine::Excerpt(response));
        result = JsonValue();
        return false;
    }
}

}  // namespace CobaltGM
