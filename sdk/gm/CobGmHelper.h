#pragma once

#include <string_view>

#include "sdk/log/CobLog.h"
#include "sdk/utils/Json.h"

namespace CobaltGM {

class CobGmHelper {
public:
    // Checks a tracker response envelope: true when `response` is a JSON object whose
    // "ServerReturnCode" is 0. `result` gets the object (also when the code is not 0), none for
    // any other text. Never throws: every problem is false and an Error log.
    static bool GetServerResult(std::string_view response, CobaltUtils::JsonValue& result);

    static const CobaltLog::CobLog& Log();
};

}  // namespace CobaltGM
