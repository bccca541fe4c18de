// The SDK's reading of a tracker answer's envelope (CobGmHelper::GetServerResult), which every
// endpoint's handler goes through first: any body must give true or false without throwing,
// and true only for an object whose ServerReturnCode reads as 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzQuiet.h"
#include "sdk/gm/CobGmHelper.h"
#include "sdk/utils/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = Fuzz::Quiet();
    (void)quiet;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    CobaltUtils::JsonValue envelope;
    const bool accepted = CobaltGM::CobGmHelper::GetServerResult(body, envelope);
    if (!envelope.IsNone() && !envelope.IsObject()) __builtin_trap();  // an object or none
    if (accepted && !envelope.AsObject().Contains("ServerReturnCode")) __builtin_trap();
    return 0;
}
