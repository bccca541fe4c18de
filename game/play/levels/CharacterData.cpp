/*
 * Loads the fighters' content from JSON and builds fighters from it. CharacterData::Load validates
 * the document field by field, reading body meshes against the binding from FighterSkinBinding,
 * and shares one cached object per asset name and runtime. CheckTemplates proves that the named
 * templates can be built, which Load does not try, and remembers the answer. GetPlayerCharacter
 * and GetRandomCharacters create the live objects, the latter relying on Load having refused empty
 * lists.
 */
#include "game/play/levels/CharacterData.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/anim/Rig.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/Mesh.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/MeshChangerBehaviour.h"

namespace Game::Scripts::Controllers {

using Behaviours::CharacterBehaviour;
using Behaviours::PlayerBehaviour;
using nlohmann::json;

namespace {
// What the fighters' content reads once per runtime.
struct CharacterCaches {
    // One binding per rig read: a changed assets folder reads its own rig.
    std::unordered_map<const Engine::Anim::Rig*, Engine::SkinBinding> Bindings;
    std::unordered_map<std::string, std::shared_ptr<CharacterData>> Loaded;  // by asset name
};
}  // namespace

// Collects the fighter rig's bone names and rest-pose model transforms, once per rig. The returned
// reference stays valid as more rigs are added, because an unordered_map does not move its
// elements when it grows. An unreadable rig gives the shared empty binding, which Load recognises
// by its lack of bone names.
const Engine::SkinBinding& FighterSkinBinding() {
    static const Engine::SkinBinding none;
    auto& bindings = Engine::CurrentState<CharacterCaches>().Bindings;
    const std::shared_ptr<const Engine::Anim::Rig> rig = Engine::Anim::Rig::Asset(FighterRigAsset);
    if (!rig) return none;
    auto [it, added] = bindings.try_emplace(rig.get());
    if (added) {
        Engine::SkinBinding& b = it->second;
        std::vector<Engine::Matrix4x4> model(rig->BoneCount());
        rig->ComputeModelTransforms(rig->RestPose(), model);
        for (size_t i = 0; i < rig->BoneCount(); ++i) {
            b.BoneNames.push_back(rig->GetBone(i).Name);
            b.RestModel.push_back(model[i]);
        }
    }
    return it->second;
}

// Returns null after a failed read or the first problem found, and caches only a complete result.
// Later calls with the same name get the same object, including the answer CheckTemplates stored
// in it, and do not read the file again.
std::shared_ptr<CharacterData> CharacterData::Load(std::string_view asset) {
    auto& cache = Engine::CurrentState<CharacterCaches>().Loaded;
    if (auto it = cache.find(std::string(asset)); it != cache.end()) return it->second;
    auto doc = Engine::Resources::LoadJson(asset);
    if (!doc) return nullptr;
    auto fail = [&](const std::string& what) -> std::shared_ptr<CharacterData> {
        Engine::Log::Error("Character data \"" + std::string(asset) + "\" (" + Engine::Resources::DescribeFile(asset) +
                           "): " + what + ".");
        return nullptr;
    };
    if (!doc->is_object()) return fail("must be a JSON object");
    // A key starting with an underscore is let through unread, which leaves room for notes in the
    // file; any other unknown key, such as a misspelt "weapon", fails the load instead of being
    // ignored.
    for (const auto& item : doc->items())
        if (!item.key().starts_with('_') && item.key() != "player" && item.key() != "enemy" && item.key() != "meshes" &&
            item.key() != "weapons")
            return fail("unknown field \"" + item.key() + "\" (expected player, enemy, meshes, weapons)");
    auto name = [&](const json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); };
    auto data = std::make_shared<CharacterData>();
    for (const char* field : {"player", "enemy"}) {
        auto it = doc->find(field);
        if (it == doc->end() || !name(*it))
            return fail(std::string("field ") + field + " must name a fighter template");
    }
    // The loop above has shown that both keys exist and hold non-empty strings, so neither lookup
    // nor conversion can fail here. The enemy's template name is what _meshChangerBehaviour holds.
    data->_playerTemplate = (*doc)["player"].get<std::string>();
    data->_meshChangerBehaviour = (*doc)["enemy"].get<std::string>();

    const Engine::SkinBinding& binding = FighterSkinBinding();
    if (binding.BoneNames.empty())
        return fail("its body meshes need the fighter rig \"" + std::string(FighterRigAsset) +
                    "\", which cannot be read (see above)");
    auto meshes = doc->find("meshes");
    // An empty list is refused here, and likewise for materials and weapons below, because
    // GetRandomCharacters draws an index into each and would have no entry to take.
    if (meshes == doc->end() || !meshes->is_array() || meshes->empty())
        return fail("field meshes must list at least one body mesh {\"mesh\": ..., \"materials\": [...]}");
    for (size_t i = 0; i < meshes->size(); ++i) {
        const json& entry = (*meshes)[i];
        // Names the entry in messages, counting from 0: the second mesh is reported as meshes[1].
        const std::string at = "meshes[" + std::to_string(i) + "]";
        if (!entry.is_object()) return fail("field " + at + " must be an object {\"mesh\": ..., \"materials\": [...]}");
        for (const auto& item : entry.items())
            if (!item.key().starts_with('_') && item.key() != "mesh" && item.key() != "materials")
                return fail("unknown field \"" + item.key() + "\" in " + at + " (expected mesh, materials)");
        auto mesh = entry.find("mesh");
        if (mesh == entry.end()) return fail("field " + at + ".mesh is missing");
        std::string error;
        MeshAndMaterial m;
        m.mesh = Engine::MeshFromJson(*mesh, &error, &binding);
        if (!m.mesh) return fail("field " + at + ".mesh cannot be read: " + error);
        auto materials = entry.find("materials");
        if (materials == entry.end() || !materials->is_array() || materials->empty())
            return fail("field " + at + ".materials must list at least one material");
        for (const json& material : *materials) {
            auto read = Engine::MaterialFromJson(material, &error);
            if (!read) return fail("field " + at + ".materials cannot be read: " + error);
            m.materials.push_back(read);
        }
        data->_meshes.push_back(std::move(m));
    }
    auto weapons = doc->find("weapons");
    if (weapons == doc->end() || !weapons->is_array() || weapons->empty())
        return fail("field weapons must list at least one sword template");
    for (const json& weapon : *weapons) {
        if (!name(weapon)) return fail("field weapons must hold sword template names, not " + weapon.dump());
        data->_weapons.push_back(weapon.get<std::string>());
    }
    cache.emplace(std::string(asset), data);
    return data;
}

// The templates are built only once; later calls repeat the stored answer, failure included. An
// empty problem text means success, so the caller's string is also cleared when all is well.
bool CharacterData::CheckTemplates(std::string& problem) const {
    if (_checked) {
        problem = _checkProblem;
        return _checkProblem.empty();
    }
    // Built under an inactive holder: no creation hook runs, nothing joins the physics world.
    Engine::GameObject& holder = Engine::GameObject::Create("CharacterDataCheck");
    holder.SetActive(false);
    // Returns the first problem, or an empty string. Its early returns clean nothing up, since
    // whatever was built hangs under the holder, which is destroyed below.
    auto check = [&]() -> std::string {
        std::string error;
        auto build = [&](const std::string& name) { return Engine::Instantiate(name, &holder.GetTransform(), &error); };
        Engine::GameObject* player = build(_playerTemplate);
        if (!player) return error;
        if (!player->GetComponent<PlayerBehaviour>())
            return "the player template \"" + _playerTemplate + "\" (" +
                   Engine::Resources::DescribeFile(_playerTemplate) + ") has no PlayerBehaviour on its root";
        Engine::GameObject* enemy = build(_meshChangerBehaviour);
        if (!enemy) return error;
        auto* changer = enemy->GetComponent<MeshChangerBehaviour>();
        // dynamic_cast of a null pointer gives null, so this one test catches both a missing
        // character and one that is not an enemy.
        if (!changer || !dynamic_cast<Behaviours::EnemyBehaviour*>(changer->GetCharacterBehaviour()))
            return "the enemy template \"" + _meshChangerBehaviour + "\" (" +
                   Engine::Resources::DescribeFile(_meshChangerBehaviour) +
                   ") needs a MeshChangerBehaviour and an EnemyBehaviour on its root";
        for (const std::string& weapon : _weapons)
            if (!build(weapon)) return error;
        return "";
    };
    _checkProblem = check();
    _checked = true;
    Engine::GameObject::DestroyImmediate(&holder);
    problem = _checkProblem;
    return _checkProblem.empty();
}

// Null means the template could not be built or has no PlayerBehaviour; either way the error is
// already logged.
PlayerBehaviour* CharacterData::GetPlayerCharacter() const {
    std::string error;
    Engine::GameObject* object = Engine::Instantiate(_playerTemplate, nullptr, &error);
    if (!object) Engine::Log::Error(error + ".");
    PlayerBehaviour* player = object ? object->GetComponent<PlayerBehaviour>() : nullptr;
    if (object && !player) Engine::Log::Error("Player template \"" + _playerTemplate + "\" has no PlayerBehaviour.");
    return player;
}

// Builds up to count enemies, each with a body, sword and material drawn at random. Draws are
// independent, so the same mesh or sword can turn up twice. A round whose enemy cannot be used is
// skipped, not retried, so asking for 5 with one such failure gives at most 4; a count of zero or
// less gives an empty list.
std::vector<CharacterBehaviour*> CharacterData::GetRandomCharacters(int count) const {
    std::vector<CharacterBehaviour*> result;
    if (count <= 0) return result;
    Engine::Random& random = Engine::Random::Default();
    for (int i = 0; i < count; ++i) {
        // Needs a Range that leaves out its upper bound: with 3 meshes the valid indexes are 0 to
        // 2, while size() is 3.
        const MeshAndMaterial& entry = _meshes[static_cast<size_t>(random.Range(0, static_cast<int>(_meshes.size())))];
        auto mesh = std::make_shared<Engine::Mesh>(entry.mesh->Name());
        mesh->CopyFrom(*entry.mesh);  // each enemy gets its own mesh object
        std::string error;
        Engine::GameObject* enemy = Engine::Instantiate(_meshChangerBehaviour, nullptr, &error);
        if (!enemy) Engine::Log::Error(error + ".");
        const std::string& swordName =
            _weapons[static_cast<size_t>(random.Range(0, static_cast<int>(_weapons.size())))];
        Engine::GameObject* sword = Engine::Instantiate(swordName, nullptr, &error);
        if (!sword) Engine::Log::Error(error + ".");
        // Taken from the same entry as the mesh, so a body gets only a material listed for it.
        auto material = entry.materials[static_cast<size_t>(random.Range(0, static_cast<int>(entry.materials.size())))];
        MeshChangerBehaviour* changer = enemy ? enemy->GetComponent<MeshChangerBehaviour>() : nullptr;
        if (!changer) {
            // Enemy and sword were built separately, without a common parent, so each is destroyed
            // by itself; either may be null here.
            if (enemy) {
                Engine::Log::Error("Enemy template \"" + _meshChangerBehaviour + "\" has no MeshChangerBehaviour.");
                Engine::GameObject::DestroyImmediate(enemy);
            }
            if (sword) Engine::GameObject::DestroyImmediate(sword);
            continue;
        }
        changer->SetVisual(mesh, sword, {material});
        if (CharacterBehaviour* fighter = changer->GetCharacterBehaviour()) result.push_back(fighter);
    }
    return result;
}

}  // namespace Game::Scripts::Controllers
