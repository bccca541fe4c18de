#include "game/flow/MeshChangerBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/flow/CharacterData.h"
#include "game/combat/RagdollBehaviour.h"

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
        ragdoll->_weapon = Engine::Ref<Engine::Rigidbody>(weapon->GetComponent<Engine::Rigidbody>());
}

}  // namespace Game::Scripts::Controllers
