/*
 * Carries the coin amount from the store to the label and animates the bar. A change of the
 * CurrencyAmount stat reaches UpdateCoin, which tweens a number through ShowCoins, while
 * _currentCoin holds the amount the next roll starts from. Shaking and sliding act on the coin
 * container instead and share the runtime's TweenSystem with the roll. The parts are Refs checked
 * at each use, so a missing part skips its step.
 */
#include "game/screens/hud/CurrencyElement.h"

#include <charconv>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenSystem.h"
#include "game/play/levels/PlayerData.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/PlayerStats.h"

namespace Game::Scripts::Views {

using CobaltCoroutine::CoroutineController;
using Models::PlayerData;
using Models::StatKeys;

void CurrencyElement::SetParts(Engine::UI::Text* currencyText, Engine::GameObject* coinContainer,
                               Engine::GameObject* tweenLeftParent, Engine::GameObject* tweenRightParent) {
    _currencyText = currencyText;
    _coinContainer = coinContainer;
    _tweenLeftParent = tweenLeftParent;
    _tweenRightParent = tweenRightParent;
}

// The first amount is shown at once, without a roll, and also becomes the start of the first one.
void CurrencyElement::OnStart() {
    _currentCoin = PlayerData::Instance().CurrencyAmount();
    ShowCoins(_currentCoin);
    // If the stat is not found, the label keeps the starting amount and does not follow changes.
    if (auto stat = PlayerData::Stats()->Find(StatKeys::CurrencyAmount))
        _coinChanged = stat->Changed.Subscribe(this, &CurrencyElement::OnCoinChanged);
    _insufficientFunds = PlayerData::InsufficientFundOccured.Subscribe(this, &CurrencyElement::ShakeElement);
}

void CurrencyElement::OnDestroy() {
    _coinChanged.Reset();
    _insufficientFunds.Reset();
}

// Looked up on each call; on null the error is logged here, so callers just skip their animation.
Engine::TweenSystem* CurrencyElement::Tweens() const {
    auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>();
    if (!tweens)
        Engine::Log::Error("CurrencyElement: the runtime has no TweenSystem; construct one for it at start-up.");
    return tweens;
}

void CurrencyElement::ShowCoins(int32_t coins) {
    // Plain digits, no grouping; short enough for the string's own buffer, so a roll allocates nothing.
    Engine::UI::Text* label = _currencyText.Get();
    if (!label) return;
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room. No terminator is written; the view below carries the length.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, coins).ptr;
    label->SetText(std::string_view(digits, static_cast<size_t>(end - digits)));
}

std::string CurrencyElement::CurrencyText() const {
    Engine::UI::Text* label = _currencyText.Get();
    return label ? label->GetText() : std::string();
}

void CurrencyElement::OnCoinChanged() { UpdateCoin(); }

// The roll's start is copied when the change arrives. With 100 shown and a change to 150, the
// label rolls from 100 to 150; a further change to 180 half a second later starts again from 100,
// as _currentCoin has not caught up yet.
void CurrencyElement::UpdateCoin() {
    const int32_t target = PlayerData::Instance().CurrencyAmount();
    if (Engine::TweenSystem* tweens = Tweens())
        tweens->To(
            this, [from = _currentCoin] { return from; }, [this](int32_t value) { ShowCoins(value); },
            {.To = target, .Duration = RollSeconds});
    // The roll's start for the next change: caught up a second after this one, in real time.
    CoroutineController::DoAfterGivenTime(RollSeconds, [self = Engine::Ref<CurrencyElement>(this)] {
        // Reads the amount as it is now, not the target of the roll that scheduled this, so after
        // overlapping changes it is already the newest. The Ref covers an element destroyed during
        // the wait.
        if (CurrencyElement* live = self.Get()) live->_currentCoin = PlayerData::Instance().CurrencyAmount();
    });
}

void CurrencyElement::ShakeElement() {
    Engine::GameObject* bar = _coinContainer.Get();
    Engine::TweenSystem* tweens = Tweens();
    if (!bar || !tweens) return;
    // Acts on the bar's tweens as a whole, not just on an earlier shake, so a slide under way is
    // affected too.
    tweens->KillTarget(*bar, true);
    bar->GetTransform().SetLocalRotation(Engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    // With Restart each loop jumps back to z 5 and runs to -5, so the last one ends tilted and
    // OnComplete has to set the bar upright.
    tweens->LocalRotation(*bar, {.To = Engine::Vector3(0.0f, 0.0f, -5.0f),
                                 .From = Engine::Vector3(0.0f, 0.0f, 5.0f),
                                 .Duration = 0.1f,
                                 .Loops = 3,
                                 .LoopType = Engine::LoopType::Restart,
                                 .OnComplete = [bar] {
                                     bar->GetTransform().SetLocalRotation(Engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
                                 }});
}

void CurrencyElement::TweenLeftCoinView() { Slide(CoinBarPos::CoinBarLeft); }
void CurrencyElement::TweenRightCoinView() { Slide(CoinBarPos::CoinBarRight); }

void CurrencyElement::Slide(CoinBarPos side) {
    // A repeated call for the same side would otherwise add another 300 units. From None, either
    // side is accepted.
    if (_coinBarPos == side) return;
    Engine::GameObject* bar = _coinContainer.Get();
    Engine::TweenSystem* tweens = Tweens();
    if (!bar || !tweens) return;
    // Recorded only once the bar and the tweens are known to exist, so a call that could not slide
    // can be repeated.
    _coinBarPos = side;
    const bool left = side == CoinBarPos::CoinBarLeft;
    // Relative to where the bar is now: from x 40, left goes to -260, and right from there returns
    // to 40.
    const float x = bar->GetTransform().LocalPosition().x + (left ? -SlideDistance : SlideDistance);
    tweens->LocalPositionX(
        *bar, {.To = x,
               .Duration = SlideSeconds,
               .Ease = left ? Engine::Ease::OutBack : Engine::Ease::InBack,
               .Snap = true,
               .OnComplete = [self = this, left] {
                   // A tenth of a second after the slide the bar is put on the parking point's
                   // world position, which decides the final place whatever the offset gave. The
                   // element may be gone by then, hence the Ref.
                   CoroutineController::DoAfterGivenTime(0.1f, [ref = Engine::Ref<CurrencyElement>(self), left] {
                       CurrencyElement* live = ref.Get();
                       Engine::GameObject* bar = live ? live->_coinContainer.Get() : nullptr;
                       Engine::GameObject* park =
                           live ? (left ? live->_tweenLeftParent : live->_tweenRightParent).Get() : nullptr;
                       if (bar && park) bar->GetTransform().SetPosition(park->GetTransform().Position());
                   });
               }});
}

void CurrencyElement::Bind(Engine::FieldBinder<CurrencyElement>& b) {
    b.Type("CurrencyElement");
    b.Field("currencyText", &CurrencyElement::_currencyText).Required();
    b.Field("coinContainer", &CurrencyElement::_coinContainer).Required();
    b.Field("tweenLeftParent", &CurrencyElement::_tweenLeftParent).Required();
    b.Field("tweenRightParent", &CurrencyElement::_tweenRightParent).Required();
}

}  // namespace Game::Scripts::Views
