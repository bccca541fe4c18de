#pragma once
// Mixes the sounds that are playing into blocks of output samples. A fixed set of voices: a
// sound started while every voice plays takes the one closest to its end, so starting and
// mixing never allocate.

#include <array>
#include <cstdint>
#include <span>

#include "engine/audio/Sound.h"

namespace Engine::Audio {

class Mixer {
public:
    static constexpr size_t MaxVoices = 16;

    // Plays `sound` from its start at `volume` (0 to 1; the master volume applies on top).
    // The sound must outlive its voice (the service keeps its sounds for its runtime's life).
    void Start(const Sound& sound, float volume);
    // Writes the next out.size() samples of every voice, times `master`, into `out`, and moves
    // the voices on; a voice that reaches its sound's end is free again.
    void Mix(std::span<int16_t> out, float master);
    // Voices still playing.
    [[nodiscard]] size_t Playing() const;
    void StopAll();

private:
    struct Voice {
        const Sound* Playing = nullptr;
        size_t Position = 0;
        float Volume = 0.0f;
    };
    std::array<Voice, MaxVoices> _voices{};
};

}  // namespace Engine::Audio
