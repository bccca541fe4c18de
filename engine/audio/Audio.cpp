/*
 * Backs the audio calls with one AudioState, fetched from the current runtime on each call.
 * LoadSounds fills the list that Find searches; Play looks a name up there and hands the sound to
 * the mixer, which keeps a pointer to it. Voices and recorded names both refer into the loaded
 * sounds, so replacing the list has to drop them first.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/assets/Resources.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeFacade.h"

namespace Engine::Audio {

namespace {
AudioState& State() { return CurrentState<AudioState>(); }
}  // namespace

bool LoadSounds(std::string_view folder, std::string& problem) {
    const std::filesystem::path dir = Resources::Root() / folder;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".wav") files.push_back(it->path());
    if (error) {
        problem = dir.string() + ": the sounds' folder cannot be read (" + error.message() +
                  "); write the sounds with python3 tools/assets/make_sounds.py";
        return false;
    }
    // Directory order is unspecified; sorting makes the load order, and which bad file is reported
    // first, repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::unique_ptr<Sound>> sounds;
    // The new sounds gather in a local list, so a bad file returns before the current state is
    // touched.
    for (const std::filesystem::path& file : files) {
        std::optional<Sound> sound = LoadWav(file, file.stem().string(), problem);
        if (!sound) return false;
        sounds.push_back(std::make_unique<Sound>(std::move(*sound)));
    }
    AudioState& state = State();
    state.Voices.StopAll();  // no voice may point into a sound that goes
    state.Recorded.clear();
    state.Sounds = std::move(sounds);
    return true;
}

const Sound* Find(std::string_view name) {
    for (const std::unique_ptr<Sound>& sound : State().Sounds)
        if (sound->Name == name) return sound.get();
    return nullptr;
}

void Play(std::string_view name, float volume) {
    const Sound* sound = Find(name);
    AudioState& state = State();
    if (!sound) {
        // Told once per runtime: a scene built without the sounds (a tool, a test) plays silent.
        if (!state.ToldMissing)
            Log::Warning("Sound \"" + Excerpt(name) +
                         "\" is not loaded, so it is not played (nor other missing sounds); add "
                         "Audio/<name>.wav to the assets (tools/assets/make_sounds.py) and load the "
                         "folder at start-up.");
        state.ToldMissing = true;
        return;
    }
    // Stores a view of the loaded sound's own name, not of the argument, whose text may be gone
    // once the call returns.
    if (state.Recording) state.Recorded.push_back(sound->Name);
    state.Voices.Start(*sound, volume);
}

void SetMasterVolume(float volume) {
    // std::clamp would let a NaN through, so non-finite values become full volume: 1.5 and NaN
    // both give 1.
    State().MasterVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}
float MasterVolume() { return State().MasterVolume; }
void SetMuted(bool muted) { State().Muted = muted; }
bool Muted() { return State().Muted; }
float OutputGain() {
    const AudioState& state = State();
    return state.Muted ? 0.0f : state.MasterVolume;
}

// Names recorded earlier stay in the list; the reserved room lets it reach 256 names without
// reallocating during play.
void StartRecording() {
    AudioState& state = State();
    state.Recording = true;
    state.Recorded.reserve(256);
}
void StopRecording() { State().Recording = false; }
const std::vector<std::string_view>& Recorded() { return State().Recorded; }

Mixer& CurrentMixer() { return State().Voices; }

}  // namespace Engine::Audio
