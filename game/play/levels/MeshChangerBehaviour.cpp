#include "game/play/levels/MeshChangerBehaviour.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/play/combat/CharacterBehaviour.h"
#include "game/play/combat/RagdollBehaviour.h"
#include "game/play/levels/CharacterData.h"

namespace Game::Scripts::Controllers {

void MeshChangerBehaviour::SetVisual(std::shared_ptr<Engine::Mesh> mesh, Engine::GameObject* weapon,
                                     std::vector<std::shared_ptr<Engine::Material>> materials) {
    if (Engine::SkinnedMeshRenderer* renderer = _renderer.Get()) {
        renderer->SetSharedMesh(std::move(mesh));
        renderer->SetMaterials(std::move(materials));
        // The body deforms with the rig: bone i of the mesh is the object named like rig bone i.
        renderer->SetBoneNames(FighterSkinBinding().BoneNames);
    }
    if (!weapon) return;
    if (Engine::GameObject* pivot = _weaponPivot.Get()) weapon->GetTransform().SetParent(&pivot->GetTransform(), false);
    // The sword is picked at random, so the ragdoll learns which body to drop here.
    if (auto* ragdoll = GetComponent<Behaviours::RagdollBehaviour>())
        ragdoll->SetWeapon(weapon->GetComponent<Engine::Rigidbody>());
}

void MeshChangerBehaviour::Bind(Engine::FieldBinder<MeshChangerBehaviour>& b) {
    b.Type("MeshChangerBehaviour");
    b.Field("renderer", &MeshChangerBehaviour::_renderer).Default(".").Hint("an object with a SkinnedMeshRenderer");
    b.Field("weaponPivot", &MeshChangerBehaviour::_weaponPivot).Default(".").Hint("the hand that holds the sword");
    // Components are created in file order: the fighter may come after this one.
    b.OnBuilt([](MeshChangerBehaviour& changer, const Engine::FieldReader& at) {
        changer._characterBehaviour =
            Engine::Ref<Behaviours::CharacterBehaviour>(changer.GetComponent<Behaviours::CharacterBehaviour>());
        if (!changer._characterBehaviour) at.Problem("needs a fighter component (EnemyBehaviour) on the same object");
    });
}

}  // namespace Game::Scripts::Controllers
