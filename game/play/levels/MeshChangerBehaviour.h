#pragma once
// Dresses an enemy: body mesh, materials, and a sword in the hand.

#include <memory>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/graphics/MeshRenderer.h"

namespace Game::Scripts::Behaviours {
class CharacterBehaviour;
}

namespace Game::Scripts::Controllers {

class MeshChangerBehaviour : public Engine::Component {
public:
    // Template fields: "renderer" (the body's SkinnedMeshRenderer, this object by default) and
    // "weaponPivot" (the hand that holds the sword). The fighter component is the one on the
    // same object.
    static void Bind(Engine::FieldBinder<MeshChangerBehaviour>& binder);

    [[nodiscard]] Behaviours::CharacterBehaviour* GetCharacterBehaviour() const { return _characterBehaviour.Get(); }
    // The renderer takes `mesh` as its shared mesh and `materials`; the sword becomes a child
    // of the hand, keeping its local position, rotation and scale from its template.
    void SetVisual(std::shared_ptr<Engine::Mesh> mesh, Engine::GameObject* weapon,
                   std::vector<std::shared_ptr<Engine::Material>> materials);

private:
    Engine::Ref<Behaviours::CharacterBehaviour> _characterBehaviour;
    Engine::Ref<Engine::SkinnedMeshRenderer> _renderer;
    Engine::Ref<Engine::GameObject> _weaponPivot;  // the hand that holds the sword
};

}  // namespace Game::Scripts::Controllers
