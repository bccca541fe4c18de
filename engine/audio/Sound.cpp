/*
 * Turns a WAV file into mono 16-bit samples at MixRate, so that sounds can be mixed without
 * looking at their original formats. SDL decodes the file and describes the conversion, which then
 * runs in a buffer owned here. Each failure it detects returns none with the file and a remedy in
 * `problem`, which success leaves untouched.
 */
#include "engine/audio/Sound.h"

#include <SDL.h>
#include <cstring>

#include "engine/core/Excerpt.h"

namespace Engine::Audio {

std::optional<Sound> LoadWav(const std::filesystem::path& path, std::string name, std::string& problem) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        problem = path.string() + ": not a WAV file that can be read (" + Excerpt(SDL_GetError()) +
                  "); write it again with python3 tools/assets/make_sounds.py";
        return std::nullopt;
    }
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, MixRate) < 0) {
        // SDL allocated the samples, so this early return has to release them too.
        SDL_FreeWAV(data);
        problem = path.string() + ": its sample format cannot be converted (" + Excerpt(SDL_GetError()) +
                  "); save it as 16-bit PCM";
        return std::nullopt;
    }
    // The conversion works in place in a buffer len_mult times the input's length.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        problem = path.string() + ": converting its samples failed (" + Excerpt(SDL_GetError()) +
                  "); save it as mono 16-bit PCM at " + std::to_string(MixRate) + " Hz";
        return std::nullopt;
    }
    // len_cvt is filled in by the conversion; without one, the loaded length still holds.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    if (bytes < sizeof(int16_t)) {
        problem = path.string() + ": holds no samples; write it again with python3 tools/assets/make_sounds.py";
        return std::nullopt;
    }
    Sound sound;
    sound.Name = std::move(name);
    // The division drops an odd trailing byte: 5 bytes give 2 samples, and 4 bytes are copied.
    sound.Samples.resize(bytes / sizeof(int16_t));
    std::memcpy(sound.Samples.data(), buffer.data(), sound.Samples.size() * sizeof(int16_t));
    return sound;
}

}  // namespace Engine::Audio
