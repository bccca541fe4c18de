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
    static constexpr const char* SoundVolume = "SoundVolume";
    static constexpr const char* SoundMuted = "SoundMuted";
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
    // FirstLevelCompleted, Vibration, then the sound settings SoundVolume (0 to 1, 1 at first)
    // and SoundMuted (false at first), in this order. Made for each runtime, so a second session
    // in one process never starts from the first's values.
    static const std::shared_ptr<Plugins::SolStats::StatTable>& Stats();

    [[nodiscard]] int PlayerLevel() const;
    void SetPlayerLevel(int value);
    [[nodiscard]] int CurrencyAmount() const;
    void SetCurrencyAmount(int value);
    [[nodiscard]] bool FirstLevelCompleted() const;
    void SetFirstLevelCompleted(bool value);
    // Whether the game may vibrate on a clash or a kill.
    [[nodiscard]] bool Vibration() const;
    void SetVibration(bool value);
    // The master volume of the game's sounds and its mute switch; setting one also sets the
    // audio service's.
    [[nodiscard]] float SoundVolume() const;
    void SetSoundVolume(float value);
    [[nodiscard]] bool SoundMuted() const;
    void SetSoundMuted(bool value);
    // Hands the stored sound settings to the audio service (once the store is initialized).
    void ApplySoundSettings() const;
};

}  // namespace Game::Scripts::Models
