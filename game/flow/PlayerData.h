#pragma once
// The game's persisted player values, declared as stats and read and written through the store.

#include <memory>
#include <string>

#include "sdk/stats/PlayerStats.h"

namespace Game::Scripts::Models {

struct StatKeys {
    static constexpr const char* CurrencyAmount = "CurrencyAmount";
    static constexpr const char* PlayerLevel = "PlayerLevel";
    static constexpr const char* Vibration = "Vibration";
    static constexpr const char* FirstLevelCompleted = "FirstLevelCompleted";
};

// Screens of the game, addressed by content type.
struct GameContentTypes {
    static inline const std::string GameOverPanel = "GameOverPanel";
    static inline const std::string InGamePanel = "InGamePanel";
    static inline const std::string LoadingPanel = "LoadingPanel";
};

class PlayerData {
public:
    static PlayerData& Instance();
    // The declarations handed to PlayerStats::Initialize: CurrencyAmount, PlayerLevel,
    // FirstLevelCompleted, Vibration, in this order.
    static const std::shared_ptr<Plugins::SolStats::StatTable>& Stats();

    [[nodiscard]] int PlayerLevel() const;
    void SetPlayerLevel(int value);
    [[nodiscard]] int CurrencyAmount() const;
    void SetCurrencyAmount(int value);
    [[nodiscard]] bool FirstLevelCompleted() const;
    void SetFirstLevelCompleted(bool value);
    [[nodiscard]] bool Vibration() const;
    void SetVibration(bool value);

    // Fresh declarations (test isolation; the store adopts the new table at its next Initialize).
    static void ResetDeclarations();
};

}  // namespace Game::Scripts::Models
