#pragma once
// The game's sounds and how loud each plays. The files are assets/Audio/<Name>.wav, written by
// tools/assets/make_sounds.py; the session loads the folder at start-up.

#include "engine/audio/Audio.h"

namespace Game::Scripts::Sounds {

inline constexpr const char* Folder = "Audio";

struct Cue {
    const char* Name;
    float Volume;  // 0 to 1, under the player's master volume
};

inline constexpr Cue Swipe{"Swipe", 0.5f};  // the player's sword swings (parry, counter-attack)
inline constexpr Cue Clash{"Clash", 0.9f};  // the swords meet on a parry
inline constexpr Cue Cut{"Cut", 0.8f};  // a sword cuts a fighter
inline constexpr Cue BodyFall{"BodyFall", 0.7f};  // a dead fighter's body lands
inline constexpr Cue Coin{"Coin", 0.45f};  // a reward coin reaches the counter
inline constexpr Cue CounterTick{"CounterTick", 0.3f};  // the score counts down
inline constexpr Cue Victory{"Victory", 0.7f};  // the result panel of a won level
inline constexpr Cue Defeat{"Defeat", 0.7f};  // the result panel of a lost level
inline constexpr Cue Button{"Button", 0.5f};  // any button is clicked

inline void Play(const Cue& cue) { Engine::Audio::Play(cue.Name, cue.Volume); }

}  // namespace Game::Scripts::Sounds
