#pragma once
// The output device: SDL's audio, fed from the main thread. Once per frame (the systems' end of
// frame) it mixes the current runtime's voices into a block and queues it on the device, so
// that about QueueSeconds plus one frame of sound are always waiting; SDL's own audio thread
// only takes the queued samples, and none of our code runs on it. With no device (no sound
// card, no driver) it logs one line and the game plays silent. Headless runs and tests use
// SDL's dummy driver (SDL_AUDIODRIVER=dummy), which opens without a sound card and plays nowhere.
//
//   Engine::Audio::AudioOutput audio;   // before the first frame; not owned by the runtime
//   runtime.AddSystem(audio);           // remove it (or let it go) before the runtime dies

#include <array>
#include <cstdint>
#include <string>

#include "engine/audio/Sound.h"
#include "engine/core/Runtime.h"

namespace Engine::Audio {

class AudioOutput : public FrameSystem {
public:
    static constexpr double QueueSeconds = 0.05;
    static constexpr size_t BlockSamples = 4096;  // the most mixed in one frame (0.19 s)

    AudioOutput();
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    [[nodiscard]] bool IsOpen() const { return _device != 0; }
    // The driver SDL chose ("pulseaudio", "alsa", "dummy"), or why there is no device.
    [[nodiscard]] const std::string& Description() const { return _description; }
    // Samples mixed and queued so far.
    [[nodiscard]] uint64_t SamplesQueued() const { return _queued; }

    void EndOfFrame() override;

private:
    uint32_t _device = 0;
    bool _initialized = false;
    std::string _description;
    uint64_t _queued = 0;
    std::array<int16_t, BlockSamples> _block{};
};

}  // namespace Engine::Audio
