/*
 * Gives the game typed access to the player's saved progress and settings. The accessors keep no
 * values themselves: they read and write PlayerStats by key, and the table built here declares the
 * keys. The sound setters also pass their setting on to the audio engine, which ApplySoundSettings
 * does for both at once.
 */
#include "game/play/levels/PlayerData.h"

#include <limits>

#include "engine/audio/Audio.h"

namespace Game::Scripts::Models {

using Plugins::SolStats::PlayerStats;
using Plugins::SolStats::StatTable;
using namespace Solvane::Plugins::SolStats::Models;

namespace {
// The stat type of each key has to match the type its accessors name, such as IntStat with
// int32_t. A new accessor needs its key declared here.
std::shared_ptr<StatTable> MakeDeclarations() {
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    return std::make_shared<StatTable>(StatTable{
        {StatKeys::CurrencyAmount, std::make_shared<IntStat>(0, Max)},
        {StatKeys::PlayerLevel, std::make_shared<IntStat>(1, Max)},
        {StatKeys::FirstLevelCompleted, std::make_shared<BoolStat>(false)},
        {StatKeys::Vibration, std::make_shared<BoolStat>(true)},
        {StatKeys::SoundVolume, std::make_shared<FloatStat>(0.0f, 1.0f, 1.0f)},
        {StatKeys::SoundMuted, std::make_shared<BoolStat>(false)},
    });
}
// This runtime's declarations.
struct Declarations {
    std::shared_ptr<StatTable> Table = MakeDeclarations();
};
}  // namespace

PlayerData& PlayerData::Instance() {
    // One object serves every runtime, while the declarations below belong to the current one.
    static PlayerData instance;
    return instance;
}

// The reference points into the current runtime's state; copy the shared pointer to keep the table
// beyond it.
const std::shared_ptr<StatTable>& PlayerData::Stats() { return Engine::CurrentState<Declarations>().Table; }

int PlayerData::PlayerLevel() const { return PlayerStats::Get<int32_t>(StatKeys::PlayerLevel); }
void PlayerData::SetPlayerLevel(int value) { PlayerStats::Set<int32_t>(StatKeys::PlayerLevel, value); }
int PlayerData::CurrencyAmount() const { return PlayerStats::Get<int32_t>(StatKeys::CurrencyAmount); }
void PlayerData::SetCurrencyAmount(int value) { PlayerStats::Set<int32_t>(StatKeys::CurrencyAmount, value); }
bool PlayerData::FirstLevelCompleted() const { return PlayerStats::Get<bool>(StatKeys::FirstLevelCompleted); }
void PlayerData::SetFirstLevelCompleted(bool value) { PlayerStats::Set<bool>(StatKeys::FirstLevelCompleted, value); }
bool PlayerData::Vibration() const { return PlayerStats::Get<bool>(StatKeys::Vibration); }
void PlayerData::SetVibration(bool value) { PlayerStats::Set<bool>(StatKeys::Vibration, value); }
float PlayerData::SoundVolume() const { return PlayerStats::Get<float>(StatKeys::SoundVolume); }
void PlayerData::SetSoundVolume(float value) {
    PlayerStats::Set<float>(StatKeys::SoundVolume, value);
    // Read back rather than passed on, so that the audio engine gets the volume as the stats hold
    // it.
    Engine::Audio::SetMasterVolume(SoundVolume());
}
bool PlayerData::SoundMuted() const { return PlayerStats::Get<bool>(StatKeys::SoundMuted); }
void PlayerData::SetSoundMuted(bool value) {
    PlayerStats::Set<bool>(StatKeys::SoundMuted, value);
    Engine::Audio::SetMuted(value);
}
// Brings the audio engine in line with the stored values when no setter has run. Muting does not
// alter the stored volume, so both are applied.
void PlayerData::ApplySoundSettings() const {
    Engine::Audio::SetMasterVolume(SoundVolume());
    Engine::Audio::SetMuted(SoundMuted());
}

}  // namespace Game::Scripts::Models
