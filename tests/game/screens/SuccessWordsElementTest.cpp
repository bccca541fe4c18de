// The praise word: a new word cuts the one on screen short.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/ui/Text.h"
#include "game/screens/results/SuccessWordsElement.h"
#include "tests/game/screens/GameUiFixture.h"

using Game::Scripts::Views::SuccessWordsElement;

namespace {

// Builds a small layout in code, a SuccessWordsElement with one text child, and follows a word
// through scaling in, staying and scaling away. ShootRandomWord shows the label at once at scale 0
// and reports through a started and a completed callback. A full run takes 0.5 + 1 + 0.5 s, and
// the test places its second call inside the last part. The label is hidden both before the first
// word and after a finished one.
class SuccessWordsElementTest : public GameUiTest::GameUiFixture {
protected:
    void SetUp() override {
        GameUiFixture::SetUp();
        std::string problem;
        // nlohmann turns a brace list of key and value pairs into an object, so the lists of
        // components and children need one more pair of braces around their objects.
        const nlohmann::json layout = {
            {"name", "Words"},
            {"components", {{{"type", "RectTransform"}}, {{"type", "SuccessWordsElement"}, {"successWord", "Word"}}}},
            {"children", {{{"name", "Word"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}}}}};
        Engine::GameObject* object =
            Engine::InstantiateTemplate(layout, &_canvas->GetTransform(), "SuccessWordsElementTest", &problem);
        ASSERT_NE(object, nullptr) << problem;
        words = object->GetComponent<SuccessWordsElement>();
        runtime->Frame(Dt);  // started: the label hides
        label = words->Label();
    }
    SuccessWordsElement* words = nullptr;
    Engine::UI::Text* label = nullptr;
};

}  // namespace

TEST_F(SuccessWordsElementTest, AWordScalesInStaysAndScalesAwayAndANewOneCutsItShort) {
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->GetGameObject().ActiveSelf());
    const auto& list = words->Words();
    EXPECT_EQ(list, (std::vector<std::string>{"Great", "Excellent", "Perfect", "Amazing", "VeryGood"}));

    int started = 0, completed = 0;
    words->ShootRandomWord([&] { ++started; }, [&] { ++completed; });
    EXPECT_TRUE(label->GetGameObject().ActiveSelf());
    // The word is picked at random, so the test can ask no more than that it comes from the list.
    EXPECT_NE(std::find(list.begin(), list.end(), label->GetText()), list.end());
    EXPECT_FLOAT_EQ(label->GetTransform().LocalScale().x, 0.0f);
    Run(0.5f + Dt);
    EXPECT_EQ(started, 1);
    EXPECT_NEAR(label->GetTransform().LocalScale().x, 1.0f, 1e-4f);
    // With the 31 frames before, this stops at about 1.92 s of the 2 s run, a few frames before
    // the first word would complete.
    Run(1.4f);  // well into the scale-down after the one-second stay (InBack first swells a little)
    EXPECT_LT(label->GetTransform().LocalScale().x, 0.9f);

    // A second word now: the first one's scale-down is killed, its completion never comes.
    int secondCompleted = 0;
    words->ShootRandomWord({}, [&] { ++secondCompleted; });
    EXPECT_FLOAT_EQ(label->GetTransform().LocalScale().x, 0.0f) << "scales in from 0";
    // Long enough for the second word's full run, and far past the moment the first would have
    // completed, so a count of 0 shows that it was cut off.
    Run(0.5f + 1.0f + 0.5f + 3 * Dt);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(secondCompleted, 1);
    EXPECT_FALSE(label->GetGameObject().ActiveSelf());
}
