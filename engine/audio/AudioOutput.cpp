/*
 * Opens an SDL device and tops up its queue at the end of each frame. The constructor either ends
 * with a running device or leaves _device at 0, which turns EndOfFrame into a no-op. Each top-up
 * asks SDL how much is still waiting and mixes no more than the shortfall, so a frame that finds
 * enough queued leaves the voices where they are.
 */
#include "engine/audio/AudioOutput.h"

#include <SDL.h>
#include <algorithm>
#include <span>

#include "engine/audio/Audio.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine::Audio {

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        _description = "no audio driver: " + Excerpt(SDL_GetError());
        Log::Info("Audio: " + _description + "; the game plays silent.");
        return;
    }
    // Kept apart from _device: if opening the device fails below, the destructor still has a
    // subsystem to quit.
    _initialized = true;
    SDL_AudioSpec want{};
    want.freq = MixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;  // queued from the main thread (SDL_QueueAudio)
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format to the device's itself.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        _description = "no audio device: " + Excerpt(SDL_GetError());
        Log::Info("Audio: " + _description + "; the game plays silent.");
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    _description = driver ? driver : "unknown driver";
    // SDL opens devices paused; queued samples would not play without this.
    SDL_PauseAudioDevice(_device, 0);
}

AudioOutput::~AudioOutput() {
    if (_device != 0) SDL_CloseAudioDevice(_device);
    if (_initialized) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::EndOfFrame() {
    if (_device == 0) return;
    const double frame = std::max(0.0, static_cast<double>(Time::UnscaledDeltaTime()));
    // With a 0.02 s frame the target is 0.07 s; if 0.03 s is still queued, 0.04 s gets mixed.
    const size_t wanted = static_cast<size_t>((QueueSeconds + frame) * MixRate);
    const size_t waiting = SDL_GetQueuedAudioSize(_device) / sizeof(int16_t);
    if (waiting >= wanted) return;
    const size_t count = std::min(wanted - waiting, BlockSamples);
    const std::span<int16_t> block(_block.data(), count);
    CurrentMixer().Mix(block, OutputGain());
    if (SDL_QueueAudio(_device, block.data(), static_cast<Uint32>(count * sizeof(int16_t))) == 0) _queued += count;
}

}  // namespace Engine::Audio
