// The contact rules of the player's sword and body. The rules about what a handler does with a
// contact get the contact handed to them; the rules about which contacts happen at all run on
// real colliders and physics steps, with the fighters' animation stopped so that the test alone
// moves the swords.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/AnimatorComponent.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/combat/RagdollBehaviour.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/levels/GameComponents.h"
#include "game/play/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;
using Engine::Vector3;

namespace {
constexpr float Dt = 1.0f / 60.0f;

// Counts the contacts its object receives from one other object.
class ContactProbe : public Engine::Component {
public:
    // Set right after the probe is added and before the next frame runs, so contacts with other
    // objects are left out of Count.
    Engine::GameObject* From = nullptr;
    int Count = 0;

protected:
    void OnContact(const Engine::ContactInfo& contact) override {
        if (contact.OtherObject == From) ++Count;
    }
};

// The sword is kept beside the fighter because the tests move it and read its collider and
// rigidbody separately from the body. Both pointers refer to objects in the scene and own nothing.
struct Enemy {
    EnemyBehaviour* Fighter;
    Engine::GameObject* Sword;
};

class WeaponContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.AddSystem(animation);
        // Sparks and blood are particle effects, and Spray reads their live particles after a few
        // frames, so this system has to run as well.
        runtime.AddSystem(particles);
        PrepareGameTypes();
        controller = &Engine::GameObject::Create("Combat").AddComponent<CombatController>();
        player = Engine::Instantiate("Characters/Player")->GetComponent<PlayerBehaviour>();
        player->Initialize(controller);
        weapon = player->SelfWeapon();
        ASSERT_NE(weapon, nullptr);
        slain = PlayerBehaviour::Slain.Subscribe([this](PlayerBehaviour*) { ++slainCount; });
        clashes = WeaponBehaviour::Clashed.Subscribe([this](Vector3) { ++clashCount; });
    }
    // Slain and Clashed belong to the classes, not to one fighter, and the handlers capture this
    // fixture, so they are released before the fixture goes away.
    void TearDown() override {
        slain.Reset();
        clashes.Reset();
    }
    // An enemy with a sabre in hand, facing the player from `z` metres ahead.
    Enemy MakeEnemy(float x, float z) {
        Engine::GameObject* object = Engine::Instantiate("Characters/Enemy");
        Engine::GameObject* sword = Engine::Instantiate("Characters/Swords/Sabre");
        // The sword is put in the hand before the enemy is placed, so the placement below carries
        // both together.
        sword->GetTransform().SetParent(object->GetTransform().Find("HandR"), false);
        object->GetComponent<RagdollBehaviour>()->SetWeapon(sword->GetComponent<Engine::Rigidbody>());
        object->GetTransform().SetPositionAndRotation({x, 0, z}, Engine::EulerDegrees({0, 180, 0}));
        auto* enemy = object->GetComponent<EnemyBehaviour>();
        enemy->Initialize(controller);
        enemy->SetTargetCharacter(player);
        return {enemy, sword};
    }
    // Stops every animator: the bones, and the swords in the hands, keep their pose.
    void FreezeAnimation() {
        // Runs over the animators present at the time of the call; an enemy made later brings a
        // running one, so tests freeze after making their enemies.
        for (Engine::AnimatorComponent* animator : runtime.GetScene().FindAll<Engine::AnimatorComponent>())
            animator->SetEnabled(false);
    }
    // Moves `object` (with its children) so that its collider's centre lands on `point`.
    static void MoveColliderTo(Engine::GameObject& object, Vector3 point) {
        // The collider's centre need not be the object's origin, so the object is shifted by the
        // difference. With the origin at (1, 0, 0), the centre at (1, 0.5, 0) and the target (0,
        // 1, 0), the object moves to (0, 0.5, 0).
        const Vector3 centre = object.GetComponent<Engine::Collider>()->GetBounds().Center;
        object.GetTransform().SetPosition(object.GetTransform().Position() + point - centre);
    }
    static Vector3 CentreOf(Engine::GameObject& object) {
        return object.GetComponent<Engine::Collider>()->GetBounds().Center;
    }
    Engine::GameObject& SwordObject() const { return weapon->GetGameObject(); }
    // Answers an attack from the left with a parry to the right, which the controller rejects.
    // That is what lets the player's body be hit by an enemy weapon, and the last check confirms
    // it before the caller brings a sword near.
    void LoseADuel(EnemyBehaviour* enemy) {
        auto duel = controller->CreateCombatRequest(enemy, player);
        controller->Attack(duel, CombatDirection::Left);
        ASSERT_FALSE(controller->Parry(duel, CombatDirection::Right));
        ASSERT_TRUE(player->CanCollideWithEnemyWeapon());
    }

    Engine::Runtime runtime;
    // Built from the runtime, so it has to be declared after it.
    Engine::PhysicsSystem physics{runtime};
    Engine::AnimationSystem animation;
    Engine::ParticleSystem particles;
    CombatController* controller = nullptr;
    PlayerBehaviour* player = nullptr;
    WeaponBehaviour* weapon = nullptr;
    int slainCount = 0, clashCount = 0;
    Engine::Subscription slain, clashes;
};

// What the sword touches, handed to its contact handler.
enum class Touched { EnemySword, EnemyBody, PlayerBody, Scenery };
const char* TouchedName(Touched touched) {
    switch (touched) {
        case Touched::EnemySword:
            return "EnemySword";
        case Touched::EnemyBody:
            return "EnemyBody";
        case Touched::PlayerBody:
            return "PlayerBody";
        case Touched::Scenery:
            return "Scenery";
    }
    return "?";
}

// Fraction of the particles of every effect under `effect` whose level motion points along `away`
// (level, unit), and the level motion of their mean velocity along it.
struct SprayShare {
    float Along = 0.0f;
    float MeanAlong = 0.0f;
};
// Walks all the effects under the transform except those on objects named Mist and Flash, which
// would otherwise count towards the share.
SprayShare Spray(Engine::Transform& effect, Vector3 away) {
    int along = 0, count = 0;
    Vector3 sum(0.0f);
    for (Engine::ParticleEffect* particles : effect.Owner().GetComponentsInChildren<Engine::ParticleEffect>())
        if (particles->GetGameObject().Name() != "Mist" && particles->GetGameObject().Name() != "Flash")
            for (const Engine::Particle& p : particles->Particles()) {
                ++count;
                sum += p.Velocity;
                // Height is dropped before the comparison, so a particle flying steeply up still
                // counts if it drifts the right way. One with no level motion along the direction
                // does not count.
                if (glm::dot(Vector3(p.Velocity.x, 0, p.Velocity.z), away) > 0.0f) ++along;
            }
    // Without particles both shares stay 0, so a missing spray fails the callers' lower bounds
    // instead of dividing by zero.
    if (count == 0) return {};
    const Vector3 mean = sum / static_cast<float>(count);
    // The mean keeps its vertical part when normalized, so a steep spray scores lower: a mean of
    // (0, 3, 4) against (0, 0, 1) gives 0.8.
    return {static_cast<float>(along) / static_cast<float>(count), glm::dot(glm::normalize(mean), away)};
}

// WeaponContactTest already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SwordContactRuleTest : public WeaponContactTest, public ::testing::WithParamInterface<Touched> {};
}  // namespace

// Hands the sword's handler one made-up contact per run and checks every effect of a clash and of
// a kill, present or absent. For the player's own body and for scenery both flags are false, so
// the same checks demand that nothing happens.
TEST_P(SwordContactRuleTest, ASwordTouchClashesAndABodyTouchKillsEachByItsOwnLayer) {
    const Enemy enemy = MakeEnemy(0, 3);
    Engine::GameObject& scenery = Engine::GameObject::Create("Rock");
    scenery.GetTransform().SetPosition({2, 0.5f, 1});
    scenery.AddComponent<Engine::BoxCollider>();
    runtime.RunFrames(5);
    // The parry has to be playing beforehand, or the later check that only a clash ends it would
    // prove nothing.
    player->SelfAnimatorBehaviour()->PlayParryAnimation(CombatDirection::Left);

    Engine::GameObject* other = nullptr;
    switch (GetParam()) {
        case Touched::EnemySword:
            other = enemy.Sword;
            break;
        case Touched::EnemyBody:
            other = &enemy.Fighter->GetGameObject();
            break;
        case Touched::PlayerBody:
            other = &player->GetGameObject();
            break;
        case Touched::Scenery:
            other = &scenery;
            break;
    }
    const bool clash = GetParam() == Touched::EnemySword;
    const bool kill = GetParam() == Touched::EnemyBody;
    // Lies 0.1 above the collider's centre, far more than the 1e-4 tolerance below, so sparks
    // placed at the centre instead of the contact point would be noticed.
    const Vector3 point = CentreOf(*other) + Vector3(0, 0.1f, 0);
    auto* otherCollider = other->GetComponent<Engine::Collider>();
    weapon->ToggleCollider(true);
    // Calls the handler directly, with no physics step, so the result depends on what was touched
    // and not on how the colliders happen to lie.
    Engine::ComponentHooks::Contact(
        *weapon, {SwordObject().GetComponent<Engine::Collider>(), otherCollider, other, point, {0, 0, -1}});

    Engine::Transform* sparks = SwordObject().GetTransform().Find("SwordImpactWhite");
    EXPECT_EQ(sparks != nullptr, clash) << "sparks";
    if (sparks) {
        EXPECT_LT(glm::distance(sparks->Position(), point), 1e-4f) << "sparks at the contact point";
    }
    EXPECT_EQ(Engine::Physics::IsIgnoringCollision(*SwordObject().GetComponent<Engine::Collider>(), *otherCollider),
              clash)
        << "only a clash excludes the pair";
    // The triggers are read straight after the handler, before another frame lets the animators
    // run.
    EXPECT_EQ(enemy.Fighter->SelfAnimatorBehaviour()->Animator()->Raw()->IsTriggerSet("GetParried"), clash);
    EXPECT_EQ(player->SelfAnimatorBehaviour()->Animator()->Raw()->IsTriggerSet("StopParry"), clash);
    EXPECT_EQ(player->SelfAnimatorBehaviour()->PlayingParry(), !clash) << "a clash releases the waiting counter-attack";

    EXPECT_EQ(other->GetTransform().Find("BloodExplosionRoundAnimated") != nullptr, kill)
        << "blood on the touched body";
    // Sparks and blood fly away from the player (here towards +z, where the enemy stands), never
    // back onto the player.
    if (Engine::Transform* effect =
            clash ? sparks : (kill ? other->GetTransform().Find("BloodExplosionRoundAnimated") : nullptr)) {
        // The effects need frames to emit particles before their directions can be measured.
        runtime.RunFrames(2);
        const SprayShare share = Spray(*effect, {0, 0, 1});
        EXPECT_GE(share.Along, 0.9f) << "particles leaving away from the player";
        EXPECT_GE(share.MeanAlong, 0.6f) << "the spray's mean heads away, above the ground";
    }
    EXPECT_EQ(enemy.Fighter->GetState() == State::Dead, kill);
    EXPECT_EQ(enemy.Fighter->GetComponent<Engine::Collider>()->Enabled(), !kill)
        << "a dead enemy's body no longer registers hits";
    EXPECT_NE(player->GetState(), State::Dead);
}

INSTANTIATE_TEST_SUITE_P(Touches, SwordContactRuleTest,
                         ::testing::Values(Touched::EnemySword, Touched::EnemyBody, Touched::PlayerBody,
                                           Touched::Scenery),
                         [](const auto& info) { return std::string(TouchedName(info.param)); });

// Overlaps the player's sword with one enemy sword twice and then with another's. The pair is
// excluded after its first clash, and the probe on the enemy's sword shows the exclusion from the
// other side too.
TEST_F(WeaponContactTest, TheSameTwoSwordsMeetOnlyOnceWhileOtherSwordsStillClash) {
    const Enemy first = MakeEnemy(-1.5f, 3);
    const Enemy second = MakeEnemy(1.5f, 3);
    runtime.RunFrames(5);
    FreezeAnimation();
    weapon->ToggleCollider(true);
    auto& probe = first.Sword->AddComponent<ContactProbe>();
    probe.From = &SwordObject();
    const Vector3 home = first.Sword->GetTransform().Position();

    MoveColliderTo(*first.Sword, CentreOf(SwordObject()));
    runtime.RunFrames(3);
    ASSERT_EQ(clashCount, 1) << "the blades overlap";
    EXPECT_EQ(probe.Count, 1);
    // The blades are parted for a few frames so that the next overlap would be a new contact, not
    // the first one continuing.
    first.Sword->GetTransform().SetPosition(home);
    runtime.RunFrames(3);
    MoveColliderTo(*first.Sword, CentreOf(SwordObject()));
    runtime.RunFrames(3);
    EXPECT_EQ(clashCount, 1) << "the second meeting of the pair is no contact";
    EXPECT_EQ(probe.Count, 1) << "neither side hears of it";

    // The first sword still lies on the player's here, so the count rising from 1 to 2 can be put
    // down to the second enemy's sword.
    MoveColliderTo(*second.Sword, CentreOf(SwordObject()) + Vector3(0, 0, 0.2f));
    runtime.RunFrames(3);
    EXPECT_EQ(clashCount, 2) << "another enemy's sword still clashes";
}

// Makes the same touch twice, before and after a lost duel, so the duel is what changes the
// outcome. The probe counts real contacts, which shows that the first touch did happen and was
// ignored, not missed.
TEST_F(WeaponContactTest, ThePlayersBodyIgnoresEnemySwordsUntilADuelIsLost) {
    const Enemy enemy = MakeEnemy(0, 3);
    runtime.RunFrames(5);
    FreezeAnimation();
    auto& probe = enemy.Sword->AddComponent<ContactProbe>();
    probe.From = &player->GetGameObject();
    const Vector3 home = enemy.Sword->GetTransform().Position();
    const Vector3 body = CentreOf(player->GetGameObject());

    MoveColliderTo(*enemy.Sword, body);
    runtime.RunFrames(3);
    ASSERT_EQ(probe.Count, 1) << "the sword touches the body";
    EXPECT_NE(player->GetState(), State::Dead);
    EXPECT_EQ(slainCount, 0);
    EXPECT_EQ(player->GetTransform().Find("BloodExplosionRoundAnimated"), nullptr);

    // The sword leaves the body before the duel is lost, so the deadly touch is a fresh contact
    // that begins under the new rule.
    enemy.Sword->GetTransform().SetPosition(home);
    runtime.RunFrames(3);
    LoseADuel(enemy.Fighter);
    player->SetEnabled(false);  // as the failed stage does: the contact rule still applies
    MoveColliderTo(*enemy.Sword, body);
    runtime.RunFrames(3);
    EXPECT_EQ(probe.Count, 2);
    EXPECT_EQ(player->GetState(), State::Dead);
    EXPECT_EQ(slainCount, 1);
    Engine::Transform* blood = player->GetTransform().Find("BloodExplosionRoundAnimated");
    ASSERT_NE(blood, nullptr);
    runtime.RunFrames(2);
    // The player's blood flies away from its killer (who stands at +z).
    EXPECT_GE(Spray(*blood, {0, 0, -1}).Along, 0.9f);
}

TEST_F(WeaponContactTest, AKillPushesAlongTheCutWithAnUpwardHelpUnlessTheCutIsSteeplyDown) {
    struct Case {
        Vector3 Direction;
        float UpMultiplier;
        Vector3 Impulse;
    };
    // Each expected impulse is five times the direction, plus five times the multiplier on y
    // unless the cut is steep. For (1, 0, 0) and 0.6 that is (5, 0, 0) + (0, 3, 0) = (5, 3, 0);
    // for (0, -0.8, 0.6) it stays (0, -4, 3).
    const std::vector<Case> cases = {
        {{0, -0.8f, 0.6f}, 0.6f, {0, -4, 3}},  // a steep downward cut: no help
        {{1, 0, 0}, 0.6f, {5, 3, 0}},
        {{1, 0, 0}, 2.0f, {5, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.Direction.y << "," << c.Direction.z << " h "
                                        << c.UpMultiplier);
        // Every case needs a living enemy of its own, as the previous one was killed, and its new
        // animator is why the freeze is repeated in the loop.
        const Enemy enemy = MakeEnemy(0, 3);
        runtime.RunFrames(2);
        FreezeAnimation();
        weapon->SetHelperUpForceMultiplier(c.UpMultiplier);
        // The sword travels along the direction over one frame.
        const Vector3 from = SwordObject().GetTransform().Position();
        // The first frame leaves the sword resting at its start, so the shift of 0.05 before the
        // second frame is the only movement the weapon can take its direction from.
        runtime.Frame(Dt);
        SwordObject().GetTransform().SetPosition(from + c.Direction * 0.05f);
        runtime.Frame(Dt);
        // Confirms the input of the case: if the measured direction were off, the impulse check
        // below would fail for the wrong reason.
        ASSERT_LT(glm::distance(weapon->Direction(), c.Direction), 1e-4f);

        Engine::GameObject& body = enemy.Fighter->GetGameObject();
        weapon->ToggleCollider(true);
        Engine::ComponentHooks::Contact(*weapon, {SwordObject().GetComponent<Engine::Collider>(),
                                                  body.GetComponent<Engine::Collider>(),
                                                  &body,
                                                  CentreOf(body),
                                                  {0, 0, -1}});
        ASSERT_EQ(enemy.Fighter->GetState(), State::Dead);
        // The killing blow reaches the dropped sword and every bone as one impulse.
        auto* sword = enemy.Sword->GetComponent<Engine::Rigidbody>();
        auto* torso = body.GetTransform().Find("Torso")->Owner().GetComponent<Engine::Rigidbody>();
        for (Engine::Rigidbody* part : {sword, torso}) {
            // No frame has run since the blow, so gravity has not changed the velocities yet.
            // Multiplying by mass lets parts of different weight share one expected value: an
            // impulse of (5, 3, 0) gives a mass of 2 a velocity of (2.5, 1.5, 0).
            const Vector3 impulse = part->Velocity() * part->Mass();
            EXPECT_LT(glm::distance(impulse, c.Impulse), 1e-3f)
                << part->Name() << " got (" << impulse.x << ", " << impulse.y << ", " << impulse.z << ")";
        }
        weapon->ToggleCollider(false);
        // With the player's animator frozen nothing else would bring the sword back, so it is
        // returned here for the next case to start from the same place.
        SwordObject().GetTransform().SetPosition(from);
    }
}
