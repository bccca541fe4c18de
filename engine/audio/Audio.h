#pragma once
// The audio service: the game's short sounds, played once each at a volume of their own, under
// a master volume and a mute switch. Each runtime keeps its sounds, voices and settings in its
// slots (AudioState); the free functions use the current runtime's. Playing only starts a voice
// of the mixer: the output device (AudioOutput.h), when the app has opened one, mixes the
// voices once per frame. With no device the game plays silent and works the same.
//
//   Engine::Audio::LoadSounds("Audio", problem);   // every assets/Audio/*.wav, at start-up
//   Engine::Audio::Play("Clash", 0.8f);            // no allocation: a fixed set of voices
//
// Tests see what was played through the recording sink (StartRecording, Recorded): every Play
// of a loaded sound is recorded, muted or not, with or without a device.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/Sound.h"

namespace Engine::Audio {

struct AudioState {
    static constexpr std::string_view StateName = "the audio service's state";
    std::vector<std::unique_ptr<Sound>> Sounds;  // by name; voices point into them
    Engine::Audio::Mixer Voices;
    float MasterVolume = 1.0f;
    bool Muted = false;
    bool Recording = false;
    bool ToldMissing = false;  // a sound that is not loaded was asked for
    std::vector<std::string_view> Recorded;  // names of the sounds played while recording
};

// Replaces the current runtime's sounds with every "*.wav" file of the assets folder `folder`,
// each named after its file without the extension. False, with `problem` naming the file and
// the fix, when the folder or a file cannot be read (the sounds loaded before stay).
bool LoadSounds(std::string_view folder, std::string& problem);
// The loaded sound called `name`, or none.
[[nodiscard]] const Sound* Find(std::string_view name);

// Starts sound `name` at `volume` (0 to 1). A name no loaded sound has plays nothing, with a
// warning the first time in the runtime.
void Play(std::string_view name, float volume = 1.0f);

// 0 to 1 (values outside are clamped); applies to the sounds already playing too.
void SetMasterVolume(float volume);
[[nodiscard]] float MasterVolume();
void SetMuted(bool muted);
[[nodiscard]] bool Muted();
// What the mixer multiplies every voice by: 0 while muted, else the master volume.
[[nodiscard]] float OutputGain();

// The recording sink: from StartRecording on, Play appends the sound's name to Recorded() (the
// names stay valid while the sounds are loaded). StopRecording keeps what was recorded.
void StartRecording();
void StopRecording();
[[nodiscard]] const std::vector<std::string_view>& Recorded();

// The current runtime's voices (the output device mixes them).
[[nodiscard]] Mixer& CurrentMixer();

}  // namespace Engine::Audio
