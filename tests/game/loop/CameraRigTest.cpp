// The camera rig in a headless game that loses its level and plays it again: at every level
// start and restart the camera is placed behind the new player at once, with no glide from
// where the last level ended.

#include "game/loop/CameraRig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/loop/GameSession.h"

using Game::Scripts::Controllers::CameraRig;
using Game::Scripts::Controllers::GameSession;

TEST(CameraRig, PlacedAtOnceBehindEveryNewPlayer) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("parry-camera-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        GameSession session({dir, 2, 2});
        session.PlayWithAutoplay(0.0f);  // loses, so the level restarts
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        Engine::GameObject& view = Engine::GameObject::Create("View");
        view.KeepAcrossSceneChanges();
        CameraRig& rig = view.AddComponent<CameraRig>(session);

        // A reference, not an address: the next level's player may take the old one's memory.
        Engine::Ref<Engine::Component> last;
        int placements = 0;
        for (int frame = 0; frame < 60 * 300 && !session.Done(); ++frame) {
            session.Frame(1.0f / 60.0f);
            auto* level = session.CurrentLevel();
            auto* player = level ? level->Player() : nullptr;
            if (!player || player == last.Get()) continue;
            last = Engine::Ref<Engine::Component>(player);
            ++placements;
            // The rig runs in the next frame at the latest (the level may be built after it in
            // this one); from then on it is behind the player, give or take a frame's walk.
            session.Frame(1.0f / 60.0f);
            const Engine::Vector3 wanted = player->GetTransform().Position() + rig.Offset;
            EXPECT_LT(glm::distance(view.GetTransform().Position(), wanted), 0.25f) << "level start " << placements;
        }
        EXPECT_GE(placements, 2) << "a start and a restart";
    }
    std::filesystem::remove_all(dir);
}
