#pragma once
// A short sound decoded into the mixer's format (mono, signed 16-bit, MixRate samples a second),
// read from a WAV file of any format SDL can convert.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Audio {

// The mixer's rate: every sound is converted to it when loaded, and the output device plays it.
inline constexpr int MixRate = 22050;

struct Sound {
    std::string Name;  // the file name without ".wav" ("Clash")
    std::vector<int16_t> Samples;  // mono, at MixRate

    [[nodiscard]] double Seconds() const { return static_cast<double>(Samples.size()) / MixRate; }
};

// The WAV file at `path` as a sound named `name`; none with `problem` naming the file, what is
// wrong and the fix.
[[nodiscard]] std::optional<Sound> LoadWav(const std::filesystem::path& path, std::string name, std::string& problem);

}  // namespace Engine::Audio
