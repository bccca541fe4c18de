#pragma once
// The coin counter: a label with the player's coins that rolls to the new amount whenever the
// persisted amount changes, shakes when the game reports insufficient funds, and slides 300
// units left or right out of the way and back, parking at a scene point. The result panel's
// coins fly to this object ("CurrencyElement" in the interface scene).
//
// A change during a running roll starts a second roll from _currentCoin, which is brought up to
// date only one second after each change; both rolls write the label until the older one ends.

#include <cstdint>
#include <string>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"
#include "engine/ui/Text.h"

namespace Engine {
class TweenSystem;
}  // namespace Engine

namespace Game::Scripts::Views {

enum class CoinBarPos : int32_t { None = 0, CoinBarLeft = 1, CoinBarRight = 2 };

class CurrencyElement : public Engine::Component {
public:
    // Template fields: "currencyText", "coinContainer", "tweenLeftParent", "tweenRightParent"
    // (paths from this object).
    static void Bind(Engine::FieldBinder<CurrencyElement>& binder);

    static constexpr float RollSeconds = 1.0f;
    static constexpr float SlideDistance = 300.0f;  // canvas units
    static constexpr float SlideSeconds = 0.75f;

    void ShakeElement();
    void TweenLeftCoinView();
    void TweenRightCoinView();

    // The parts a template names: the label, the bar, the two parking points.
    void SetParts(Engine::UI::Text* currencyText, Engine::GameObject* coinContainer,
                  Engine::GameObject* tweenLeftParent, Engine::GameObject* tweenRightParent);

    [[nodiscard]] std::string CurrencyText() const;
    [[nodiscard]] int32_t CurrentCoin() const { return _currentCoin; }
    [[nodiscard]] CoinBarPos BarPosition() const { return _coinBarPos; }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void OnCoinChanged();
    void UpdateCoin();
    void ShowCoins(int32_t coins);
    void Slide(CoinBarPos side);
    [[nodiscard]] Engine::TweenSystem* Tweens() const;

    Engine::Ref<Engine::UI::Text> _currencyText;
    Engine::Ref<Engine::GameObject> _coinContainer;
    Engine::Ref<Engine::GameObject> _tweenLeftParent;
    Engine::Ref<Engine::GameObject> _tweenRightParent;
    CoinBarPos _coinBarPos = CoinBarPos::None;
    int32_t _currentCoin = 0;
    Engine::Subscription _coinChanged;
    Engine::Subscription _insufficientFunds;
};

}  // namespace Game::Scripts::Views
