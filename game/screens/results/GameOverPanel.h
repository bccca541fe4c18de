#pragma once
// The result panel: a victory or a defeat layout with the score. A press of its button counts
// the score down while the reward coins fly to the coin counter; the coins are added when the
// first one lands, and one second after the last one the panel raises its next-level or retry
// event and runs the completion action of its parameters.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/tween/TweenDef.h"
#include "game/screens/results/GameOverPanelParams.h"
#include "sdk/log/CobLog.h"
#include "sdk/navigation/Models/PanelView.h"

namespace Engine::UI {
class Button;
class Text;
}  // namespace Engine::UI

namespace Game::Scripts::Views {

class MovingCoinAnimator;

// The result panel's class-level events, per runtime.
struct GameOverPanelEvents {
    Engine::Event<> NextLevelButtonClicked;
    Engine::Event<> RetryButtonClicked;
};

class GameOverPanel : public CobaltNavigation::Models::PanelView {
public:
    static constexpr Engine::RuntimeEvent<&GameOverPanelEvents::NextLevelButtonClicked> NextLevelButtonClicked{};
    static constexpr Engine::RuntimeEvent<&GameOverPanelEvents::RetryButtonClicked> RetryButtonClicked{};

    // Template fields: "victoryContainer", "defeatContainer", "scoreText", "movingCoin",
    // "regularClaimButton", "regularRetryButton" (paths), "coinCounter" (the name of the coin
    // counter's object in the scene, where the coins land), and the view's own.
    static void Bind(Engine::FieldBinder<GameOverPanel>& binder);

    using PanelView::Open;
    // Parameters of another class leave the panel closed (and Params() none).
    void Open(std::shared_ptr<CobaltNavigation::Models::PanelParams> panelParams) override;
    void Close() override;

    void OnRegularClaimButtonClicked();
    void OnRegularRetryButtonClicked();

    [[nodiscard]] const std::shared_ptr<Models::GameOverPanelParams>& CurrentParams() const { return _params; }
    [[nodiscard]] Engine::UI::Button* ClaimButton() const { return _regularClaimButton.Get(); }
    [[nodiscard]] Engine::UI::Button* RetryButton() const { return _regularRetryButton.Get(); }
    [[nodiscard]] Engine::UI::Text* ScoreText() const { return _scoreText.Get(); }
    [[nodiscard]] MovingCoinAnimator* MovingCoin() const { return _movingCoin.Get(); }
    [[nodiscard]] Engine::GameObject* VictoryContainer() const { return _victoryContainer.Get(); }
    [[nodiscard]] Engine::GameObject* DefeatContainer() const { return _defeatContainer.Get(); }

    static constexpr float CountDownSeconds = 1.0f;
    static constexpr float CompletionDelay = 1.0f;  // after the last coin, game time
    static constexpr double TickSeconds = 0.07;  // the count-down ticks at most this often (real time)

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnButtonPressed(Engine::UI::Button* pressed);
    void ShowScore(int value);
    // A step of the count-down: shows `value`, with a tick when the last one is TickSeconds old.
    void CountDownTo(int value);
    void AimCoinsAtCounter();

    Engine::Ref<Engine::GameObject> _victoryContainer;
    Engine::Ref<Engine::GameObject> _defeatContainer;
    Engine::Ref<Engine::UI::Text> _scoreText;
    Engine::Ref<MovingCoinAnimator> _movingCoin;
    Engine::Ref<Engine::UI::Button> _regularClaimButton;
    Engine::Ref<Engine::UI::Button> _regularRetryButton;
    std::string _coinCounter;  // looked up at each press: the counter may have moved
    std::shared_ptr<Models::GameOverPanelParams> _params;
    int _shownScore = 0;  // the count-down's current value
    double _lastTickAt = 0.0;  // real time of the count-down's last tick
    Engine::TweenHandle _countDown;
    Engine::Subscription _claimClicked;
    Engine::Subscription _retryClicked;
    CobaltLog::CobLog _log{"GameOverPanel", CobaltLog::DebugLevels::Debug};
};

}  // namespace Game::Scripts::Views
