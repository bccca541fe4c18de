/*
 * Reads a JSON description of the fighters and spawns the player and random enemies from it. Load
 * checks the whole document before caching it, so the spawning methods work on data that already
 * has both template names, a mesh with materials and a sword. Body meshes are read against the
 * skin binding built here from the fighter rig's rest pose. Spawned objects are handed back as
 * plain pointers, and failures are logged.
 */
#include "game/flow/CharacterData.h"

#include <unordered_map>

#include "engine/anim/Rig.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/Mesh.h"
#include "game/combat/PlayerBehaviour.h"
#include "game/flow/MeshChangerBehaviour.h"

namespace Game::Scripts::Controllers {

using Behaviours::CharacterBehaviour;
using Behaviours::PlayerBehaviour;
using nlohmann::json;

const Engine::SkinBinding& FighterSkinBinding() {
    // Built on the first call and shared afterwards. BoneNames and RestModel are filled in the
    // same loop, so index i means the same rig bone in both; keep them in step.
    static const Engine::SkinBinding binding = [] {
        Engine::SkinBinding b;
        const Engine::Anim::Rig& rig = *Engine::Anim::Rig::Fighter();
        std::vector<Engine::Matrix4x4> model(rig.BoneCount());
        rig.ComputeModelTransforms(rig.RestPose(), model);
        for (size_t i = 0; i < rig.BoneCount(); ++i) {
            b.BoneNames.push_back(rig.GetBone(i).Name);
            b.RestModel.push_back(model[i]);
        }
        return b;
    }();
    return binding;
}

std::shared_ptr<CharacterData> CharacterData::Load(std::string_view asset) {
    // Keyed by the asset name, so repeated loads share one object. Only a fully checked result is
    // stored; a failed load returns null and is tried again on the next call.
    static std::unordered_map<std::string, std::shared_ptr<CharacterData>> cache;
    if (auto it = cache.find(std::string(asset)); it != cache.end()) return it->second;
    auto doc = Engine::Resources::LoadJson(asset);
    if (!doc) return nullptr;
    auto fail = [&](const std::string& what) -> std::shared_ptr<CharacterData> {
        Engine::Log::Error("Character data \"" + std::string(asset) + "\": " + what + ".");
        return nullptr;
    };
    if (!doc->is_object()) return fail("must be a JSON object");
    auto data = std::make_shared<CharacterData>();
    data->_playerTemplate = doc->value("player", std::string());
    data->_meshChangerBehaviour = doc->value("enemy", std::string());
    if (data->_playerTemplate.empty() || data->_meshChangerBehaviour.empty())
        return fail("\"player\" and \"enemy\" must name fighter templates");
    for (const json& entry : doc->value("meshes", json::array())) {
        std::string error;
        MeshAndMaterial m;
        m.mesh = Engine::MeshFromJson(entry.value("mesh", json()), &error, &FighterSkinBinding());
        if (!m.mesh) return fail("a body mesh cannot be read: " + error);
        for (const json& material : entry.value("materials", json::array())) {
            auto read = Engine::MaterialFromJson(material, &error);
            if (!read) return fail("a material cannot be read: " + error);
            m.materials.push_back(read);
        }
        // GetRandomCharacters draws an index from this list without testing for empty, so a mesh
        // without materials has to be refused here.
        if (m.materials.empty()) return fail("every body mesh needs at least one material");
        data->_meshes.push_back(std::move(m));
    }
    // Entries that are not strings are skipped: [3, "a"] leaves one sword, while [3] leaves none
    // and fails the check below.
    for (const json& weapon : doc->value("weapons", json::array()))
        if (weapon.is_string()) data->_weapons.push_back(weapon.get<std::string>());
    if (data->_meshes.empty() || data->_weapons.empty()) return fail("needs at least one body mesh and one sword");
    cache.emplace(std::string(asset), data);
    return data;
}

PlayerBehaviour* CharacterData::GetPlayerCharacter() const {
    Engine::GameObject* object = Engine::Instantiate(_playerTemplate);
    PlayerBehaviour* player = object ? object->GetComponent<PlayerBehaviour>() : nullptr;
    if (object && !player) Engine::Log::Error("Player template \"" + _playerTemplate + "\" has no PlayerBehaviour.");
    return player;
}

// The result can be shorter than count: an enemy whose template lacks the needed component is
// logged or left out, not retried. Zero or a negative count gives an empty list.
std::vector<CharacterBehaviour*> CharacterData::GetRandomCharacters(int count) const {
    std::vector<CharacterBehaviour*> result;
    if (count <= 0) return result;
    Engine::Random& random = Engine::Random::Default();
    for (int i = 0; i < count; ++i) {
        // The draws come in the order mesh, sword, material from the shared random source, so
        // reordering them changes which enemies a given random sequence produces.
        const MeshAndMaterial& entry = _meshes[static_cast<size_t>(random.Range(0, static_cast<int>(_meshes.size())))];
        auto mesh = std::make_shared<Engine::Mesh>(entry.mesh->Name());
        mesh->CopyFrom(*entry.mesh);  // each enemy gets its own mesh object
        Engine::GameObject* enemy = Engine::Instantiate(_meshChangerBehaviour);
        Engine::GameObject* sword =
            Engine::Instantiate(_weapons[static_cast<size_t>(random.Range(0, static_cast<int>(_weapons.size())))]);
        // Picked from the materials of the mesh drawn above, so a body never wears a material
        // listed only for another mesh.
        auto material = entry.materials[static_cast<size_t>(random.Range(0, static_cast<int>(entry.materials.size())))];
        MeshChangerBehaviour* changer = enemy ? enemy->GetComponent<MeshChangerBehaviour>() : nullptr;
        if (!changer) {
            Engine::Log::Error("Enemy template \"" + _meshChangerBehaviour + "\" has no MeshChangerBehaviour.");
            // The sword was created before the enemy was checked and has no hand to go to, so it
            // is removed rather than left in the level.
            if (sword) Engine::GameObject::DestroyImmediate(sword);
            continue;
        }
        changer->SetVisual(mesh, sword, {material});
        if (CharacterBehaviour* fighter = changer->GetCharacterBehaviour()) result.push_back(fighter);
    }
    return result;
}

}  // namespace Game::Scripts::Controllers
