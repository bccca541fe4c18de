// An animation clip from its JSON text (ParseClip, the reader behind LoadClip): a clip or none
// with one error logged, never a crash. A clip it returns must be consistent and must sample at
// its start, middle and end.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "FuzzQuiet.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/anim/Clip.h"
#include "engine/anim/Pose.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = Fuzz::Quiet();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto clip = Engine::Anim::ParseClip(text, "fuzz.clip.json");
    if (!clip) return 0;
    if (!clip->Validate().empty()) __builtin_trap();  // the loader returns consistent clips only
    std::vector<int> bones(clip->Curves.size());
    std::iota(bones.begin(), bones.end(), 0);
    Engine::Anim::Pose pose;
    pose.Bones.resize(bones.size());
    for (const float time : {0.0f, clip->Length * 0.5f, clip->Length}) clip->Sample(time, bones, pose);
    return 0;
}
