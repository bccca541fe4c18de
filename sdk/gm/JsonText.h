#pragma once
// The text form of a tracker value, as the SDK compares and parses it: integers in decimal,
// doubles in the general number form, bools as "True" or "False", strings as they are. Lists,
// maps and none have no text form (the empty text).

#include <string>

#include "sdk/utils/Json.h"

namespace CobaltGM {

[[nodiscard]] std::string TextOf(const CobaltUtils::JsonValue& value);

}  // namespace CobaltGM
