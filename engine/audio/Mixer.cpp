/*
 * Plays sounds by adding them, voice by voice, into a block of 16-bit samples. Start puts a sound
 * in a voice and Mix moves it forward until its samples run out. A playing voice has samples left
 * between calls, because Start refuses empty sounds and Mix frees finished voices, so size minus
 * Position cannot wrap below zero.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace Engine::Audio {

void Mixer::Start(const Sound& sound, float volume) {
    if (sound.Samples.empty()) return;
    Voice* chosen = &_voices[0];
    size_t leastLeft = SIZE_MAX;
    for (Voice& voice : _voices) {
        if (!voice.Playing) {
            chosen = &voice;
            break;
        }
        const size_t left = voice.Playing->Samples.size() - voice.Position;
        if (left < leastLeft) {
            leastLeft = left;
            chosen = &voice;
        }
    }
    *chosen = Voice{&sound, 0, std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f)};
}

void Mixer::Mix(std::span<int16_t> out, float master) {
    std::fill(out.begin(), out.end(), int16_t{0});
    for (Voice& voice : _voices) {
        if (!voice.Playing) continue;
        const std::vector<int16_t>& samples = voice.Playing->Samples;
        // A voice with 100 samples left adds just those 100 to a 512-sample block.
        const size_t count = std::min(out.size(), samples.size() - voice.Position);
        const float gain = voice.Volume * master;
        for (size_t i = 0; i < count; ++i) {
            // Summed with saturation: several loud sounds at once clip instead of wrapping round.
            const float mixed = static_cast<float>(out[i]) + static_cast<float>(samples[voice.Position + i]) * gain;
            // Clamped after each voice, so order matters: 30000 + 10000 gives 32767, and a
            // following -10000 gives 22767, not 30000.
            out[i] = static_cast<int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
        }
        voice.Position += count;
        if (voice.Position >= samples.size()) voice = Voice{};
    }
}

size_t Mixer::Playing() const {
    return static_cast<size_t>(std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.Playing; }));
}

void Mixer::StopAll() { _voices.fill(Voice{}); }

}  // namespace Engine::Audio
