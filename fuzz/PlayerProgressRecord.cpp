// The player-progress records the SDK reads back from the preference store at start
// ("gmPlayerProgress" and its unfinished twin): the record reader must take any stored text to
// a dictionary or refuse it, and a dictionary it accepted must write out and read back to the
// same entries, since the SDK stores it again that way after every change.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "FuzzQuiet.h"
#include "engine/serialize/JsonRecord.h"
#include "sdk/gm/PlayerProgress.h"
#include "sdk/utils/SerializableDictionary.h"

using ProgressDictionary = CobaltUtils::SerializableDictionary<std::string, CobaltGM::PlayerProgress>;

namespace {

// The entries as key -> record text: the dictionary's arrays follow its hash map's order, which
// carries no meaning on reload, so what must survive is the set of entries.
std::map<std::string, std::string> Entries(const ProgressDictionary& dictionary) {
    std::map<std::string, std::string> entries;
    for (const auto& [key, record] : dictionary) entries.emplace(key, Engine::ToJson(record));
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = Fuzz::Quiet();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProgressDictionary stored;
    if (!Engine::FromJson(text, stored)) return 0;
    const std::string written = Engine::ToJson(stored);
    ProgressDictionary again;
    if (!Engine::FromJson(written, again)) __builtin_trap();  // what the SDK writes it must read
    if (Entries(again) != Entries(stored)) __builtin_trap();
    return 0;
}
