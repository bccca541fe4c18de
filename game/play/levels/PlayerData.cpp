#include "game/play/levels/PlayerData.h"

#include <limits>

namespace Game::Scripts::Models {

using Plugins::SolStats::PlayerStats;
using Plugins::SolStats::StatTable;
using namespace Solvane::Plugins::SolStats::Models;

namespace {
std::shared_ptr<StatTable> MakeDeclarations() {
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    return std::make_shared<StatTable>(StatTable{
        {StatKeys::CurrencyAmount, std::make_shared<IntStat>(0, Max)},
        {StatKeys::PlayerLevel, std::make_shared<IntStat>(1, Max)},
        {StatKeys::FirstLevelCompleted, std::make_shared<BoolStat>(false)},
        {StatKeys::Vibration, std::make_shared<BoolStat>(true)},
    });
}
// This runtime's declarations.
struct Declarations {
    std::shared_ptr<StatTable> Table = MakeDeclarations();
};
}  // namespace

PlayerData& PlayerData::Instance() {
    static PlayerData instance;
    return instance;
}

const std::shared_ptr<StatTable>& PlayerData::Stats() { return Engine::CurrentState<Declarations>().Table; }

int PlayerData::PlayerLevel() const { return PlayerStats::Get<int32_t>(StatKeys::PlayerLevel); }
void PlayerData::SetPlayerLevel(int value) { PlayerStats::Set<int32_t>(StatKeys::PlayerLevel, value); }
int PlayerData::CurrencyAmount() const { return PlayerStats::Get<int32_t>(StatKeys::CurrencyAmount); }
void PlayerData::SetCurrencyAmount(int value) { PlayerStats::Set<int32_t>(StatKeys::CurrencyAmount, value); }
bool PlayerData::FirstLevelCompleted() const { return PlayerStats::Get<bool>(StatKeys::FirstLevelCompleted); }
void PlayerData::SetFirstLevelCompleted(bool value) { PlayerStats::Set<bool>(StatKeys::FirstLevelCompleted, value); }
bool PlayerData::Vibration() const { return PlayerStats::Get<bool>(StatKeys::Vibration); }
void PlayerData::SetVibration(bool value) { PlayerStats::Set<bool>(StatKeys::Vibration, value); }

}  // namespace Game::Scripts::Models
