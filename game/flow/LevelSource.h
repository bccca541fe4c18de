#pragma once
// What the views of a running game read about it: the level being played and the run's
// results so far. The session (above this layer) provides it, so that the camera and the
// on-screen hints need not know how levels are loaded.

#include <string>

namespace Game::Scripts::Controllers {

class BladeLevelBehaviour;

struct SessionResults {
    int Levels = 0;
    int Won = 0;
    int Lost = 0;
    int Coins = 0;
    int PlayerLevel = 1;
    // False while the values above are not all in the preference store: it could not be
    // written (a data folder that cannot be created or written, a full disk) or the last
    // save failed.
    bool ProgressKept = false;
};

class LevelSource {
public:
    virtual ~LevelSource() = default;
    // The level being played; none between levels.
    [[nodiscard]] virtual BladeLevelBehaviour* CurrentLevel() const = 0;
    [[nodiscard]] virtual std::string CurrentLevelName() const = 0;
    [[nodiscard]] virtual const SessionResults& Results() const = 0;
};

}  // namespace Game::Scripts::Controllers
