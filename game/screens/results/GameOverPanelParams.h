#pragma once
// What the result panel is opened with: whether the level was won, the score it earned (-1 asks
// the panel to choose one) and what to run once the reward has been handed out.

#include <functional>
#include <memory>

#include "game/play/levels/PlayerData.h"
#include "sdk/navigation/Models/ContentParams.h"

namespace Game::Scripts::Models {

class GameOverPanelParams : public CobaltNavigation::Models::PanelParams {
public:
    GameOverPanelParams(bool isSuccess, int32_t score, std::function<void()> onCompleted = {})
        : PanelParams(GameContentTypes::GameOverPanel),
          IsSuccess(isSuccess),
          Score(score),
          OnCompleted(std::move(onCompleted)) {}

    bool IsSuccess;
    int32_t Score;
    std::function<void()> OnCompleted;

    [[nodiscard]] std::shared_ptr<CobaltNavigation::Models::PanelParams> CreateShallowCopy() const override {
        return std::make_shared<GameOverPanelParams>(*this);
    }
};

}  // namespace Game::Scripts::Models
