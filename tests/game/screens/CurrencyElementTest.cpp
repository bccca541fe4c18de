// The coin counter on the real player data: the roll after a change, two changes close together,
// the slides and the shake.

#include "game/screens/hud/CurrencyElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Preferences.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"
#include "game/play/levels/PlayerData.h"
#include "game/loop/GameController.h"
#include "sdk/stats/PlayerStats.h"
#include "tests/helpers/TestFolder.h"

using Engine::GameObject;
using Engine::Preferences;
using Engine::Vector3;
using Game::Scripts::Models::PlayerData;
using Game::Scripts::Views::CoinBarPos;
using Game::Scripts::Views::CurrencyElement;
using Plugins::SolStats::PlayerStats;

namespace {
// Drives a hand-built CurrencyElement through its inputs: a new amount in PlayerData, the two
// slide calls and a raised InsufficientFundOccured. The results are read back from the label text,
// CurrentCoin, BarPosition and the bar's transform. Time advances through Runtime::Frame in steps
// of about 1/60 s, so waits in seconds become frame counts and checks can fall between two stages
// of an animation. The tests share one fixture, which starts with 120 coins shown and the bar on
// neither side.
constexpr float Dt = 1.0f / 60.0f;

class CurrencyElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = TestHelpers::FreshTestFolder("parry-coins");
        runtime = std::make_unique<Engine::Runtime>();
        tweens = std::make_unique<Engine::TweenSystem>(*runtime);
        Preferences::Open(_dir / "prefs.db");
        PlayerStats::Initialize(PlayerData::Stats());
        PlayerData::Instance().SetCurrencyAmount(120);

        GameObject& root = GameObject::Create("CurrencyElement");
        root.SetActive(false);  // fields first, as a template builds it
        bar = &GameObject::Create("CoinContainer", &root.GetTransform());
        // The slide checks count from this x of 40: 300 to the left ends at -260, well short of
        // the left point at -500, so the slide and the later jump to the point can be told apart.
        bar->GetTransform().SetLocalPosition({40.0f, 0.0f, 0.0f});
        GameObject& label = GameObject::Create("CurrencyText", &bar->GetTransform());
        left = &GameObject::Create("LeftPoint", &root.GetTransform());
        left->GetTransform().SetPosition({-500.0f, 900.0f, 0.0f});
        right = &GameObject::Create("RightPoint", &root.GetTransform());
        right->GetTransform().SetPosition({700.0f, 900.0f, 0.0f});
        element = &root.AddComponent<CurrencyElement>();
        element->SetParts(&label.AddComponent<Engine::UI::Text>(), bar, left, right);
        root.SetActive(true);
        runtime->Frame(Dt);  // starts it
    }
    void TearDown() override {
        // The tween system was built on the runtime, so it goes first. The preference store is a
        // file inside _dir and is closed before the folder is removed.
        tweens.reset();
        runtime.reset();
        if (Preferences::IsOpen()) Preferences::Close();
        std::filesystem::remove_all(_dir);
    }
    // Runs `seconds` of frames and returns the label after each.
    std::vector<int> Run(float seconds) {
        std::vector<int> shown;
        // Rounds because seconds / Dt in floats can land just under a whole number, where a plain
        // cast would drop a frame: 0.75 s plus Dt gives 46 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / Dt)); ++i) {
            runtime->Frame(Dt);
            // stoi stops at the first character that is not a digit, so a grouped "1.234" would
            // read as 1; the amounts in these tests stay below 1000.
            shown.push_back(std::stoi(element->CurrencyText()));
        }
        return shown;
    }
    float RotationZ() const { return Engine::ToEulerDegrees(bar->GetTransform().LocalRotation()).z; }

    std::filesystem::path _dir;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Engine::TweenSystem> tweens;
    CurrencyElement* element = nullptr;
    GameObject* bar = nullptr;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
};
}  // namespace

TEST_F(CurrencyElementTest, RollsToTheNewAmountInOneSecondAndCatchesUpItsStart) {
    EXPECT_EQ(element->CurrencyText(), "120");
    EXPECT_EQ(element->CurrentCoin(), 120);
    PlayerData::Instance().SetCurrencyAmount(270);
    // The player data already holds 270, but the element's own count stays at the old value until
    // the roll is over.
    EXPECT_EQ(element->CurrentCoin(), 120);
    const std::vector<int> shown = Run(1.0f);
    // The first frame may cover less than 30 of the 150 coins, which rules out a label that jumps
    // to the new amount.
    EXPECT_LT(shown.front(), 150) << "the roll starts where the label was";
    // Index 30 is the 31st frame, just past half a second, so the label must lie strictly between
    // both amounts.
    EXPECT_GT(shown[30], 120);
    EXPECT_LT(shown[30], 270);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << i;
    // Two spare frames let the end of the roll and the update of CurrentCoin arrive, whichever
    // frame they fall in.
    Run(2 * Dt);
    EXPECT_EQ(element->CurrencyText(), "270");
    EXPECT_EQ(element->CurrentCoin(), 270) << "a second after the change";

    PlayerData::Instance().SetCurrencyAmount(20);  // and down again, in plain digits
    Run(1.1f);
    EXPECT_EQ(element->CurrencyText(), "20");
}

TEST_F(CurrencyElementTest, SecondChangeDuringARollStartsAgainFromTheOldCount) {
    PlayerData::Instance().SetCurrencyAmount(270);
    Run(0.5f);
    const int midway = std::stoi(element->CurrencyText());
    EXPECT_GT(midway, 120);
    PlayerData::Instance().SetCurrencyAmount(300);
    EXPECT_EQ(element->CurrentCoin(), 120) << "not brought up to date yet";
    runtime->Frame(Dt);
    runtime->Frame(Dt);
    // Both rolls write the label: the newer one, made last, from 120 towards 300, writes last.
    EXPECT_LT(std::stoi(element->CurrencyText()), midway);
    // The first roll has about half a second left and the second a full one, so the newer roll is
    // the last to write and the label settles on 300, not 270.
    Run(1.1f);
    EXPECT_EQ(element->CurrencyText(), "300");
    EXPECT_EQ(element->CurrentCoin(), 300);
}

TEST_F(CurrencyElementTest, SlidesMoveOnlyWhenTheSideChangesAndParkAtTheirPoint) {
    EXPECT_EQ(element->BarPosition(), CoinBarPos::None);
    element->TweenLeftCoinView();
    // A second call to the same side must add nothing; two slides would end at 40 - 600 = -560.
    element->TweenLeftCoinView();
    EXPECT_EQ(element->BarPosition(), CoinBarPos::CoinBarLeft);
    // 46 frames end the 0.75 s slide but stay inside the 0.1 s before parking, the one window
    // where the plain 300 offset can be seen.
    Run(0.75f + Dt);
    EXPECT_FLOAT_EQ(bar->GetTransform().LocalPosition().x, 40.0f - 300.0f) << "moved once, by 300";
    Run(0.1f + 2 * Dt);
    EXPECT_EQ(bar->GetTransform().Position(), left->GetTransform().Position()) << "parked 0.1 s after";

    element->TweenLeftCoinView();  // already there: nothing
    Run(1.0f);
    EXPECT_EQ(bar->GetTransform().Position(), left->GetTransform().Position());

    // Taken after parking, because the next slide is relative to where the bar now stands, not to
    // its first position.
    const float parkedX = bar->GetTransform().LocalPosition().x;
    element->TweenRightCoinView();
    Run(0.75f + Dt);
    EXPECT_FLOAT_EQ(bar->GetTransform().LocalPosition().x, parkedX + 300.0f);
    Run(0.1f + 2 * Dt);
    EXPECT_EQ(bar->GetTransform().Position(), right->GetTransform().Position());
    EXPECT_EQ(element->BarPosition(), CoinBarPos::CoinBarRight);
}

TEST_F(CurrencyElementTest, ShakeTiltsBackAndForthThreeTimesAndARepeatRestartsFromTheTilt) {
    Game::Scripts::Controllers::GameController::InsufficientFundOccured.Raise();
    EXPECT_NEAR(RotationZ(), 5.0f, 1e-3f) << "the start tilt is applied at once";
    runtime->Frame(Dt);
    // One long step of 0.05 s, not three frames.
    runtime->Frame(3 * Dt);
    EXPECT_LT(RotationZ(), 5.0f);
    const float during = RotationZ();
    Game::Scripts::Controllers::GameController::InsufficientFundOccured
        .Raise();  // the running shake is completed (rotation reset), then starts over
    EXPECT_NEAR(RotationZ(), 5.0f, 1e-3f);
    // Proves that the shake had left the start tilt before the repeat, so the 5 degrees above come
    // from a restart.
    EXPECT_NE(during, 5.0f);
    float lowest = 5.0f;
    int restarts = 0;
    float previous = RotationZ();
    for (int i = 0; i < 30; ++i) {
        runtime->Frame(Dt);
        lowest = std::min(lowest, RotationZ());
        // A play that starts over jumps up by more than a degree to a clearly positive angle. The
        // final return to 0 fails the second condition, and the first play has no jump before it,
        // so three plays count as 2.
        if (RotationZ() > previous + 1.0f && RotationZ() > 1.0f) ++restarts;  // back to the tilt
        previous = RotationZ();
    }
    EXPECT_LT(lowest, -3.0f);
    EXPECT_EQ(restarts, 2) << "three plays from the tilted start";
    EXPECT_NEAR(RotationZ(), 0.0f, 1e-3f) << "upright when done";
}
