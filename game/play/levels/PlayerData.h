#pragma once
// The game's persisted player values, declared as stats and read and written through the store.

#include <memory>
#include <string>

#include "engine/core/RuntimeFacade.h"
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

// What the player's coins report, per runtime.
struct CurrencyEvents {
    Engine::Event<> InsufficientFunds;
};

class PlayerData {
public:
    // The coins do not cover a purchase (raised by the bootstrap; the coin counter shakes).
    static constexpr Engine::RuntimeEvent<&CurrencyEvents::InsufficientFunds> InsufficientFundOccured{};

    static PlayerData& Instance();
    // The declarations handed to PlayerStats::Initialize: CurrencyAmount, PlayerLevel,
    // FirstLevelCompleted, Vibration, in this order. Made for each runtime, so a second session
    // in one process never starts from the first's values.
    static const std::shared_ptr<Plugins::SolStats::StatTable>& Stats();

    [[nodiscard]] int PlayerLevel() const;
    void SetPlayerLevel(int value);
    [[nodiscard]] int CurrencyAmount() const;
    void SetCurrencyAmount(int value);
    [[nodiscard]] bool FirstLevelCompleted() const;
    void SetFirstLevelCompleted(bool value);
    [[nodiscard]] bool Vibration() const;
    void SetVibration(bool value);
};

}  // namespace Game::Scripts::Models
