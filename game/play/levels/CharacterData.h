#pragma once
// The data asset that supplies a level's fighters: the player template, the enemy template,
// body meshes each with alternative materials, and sword templates. Enemies are dressed at
// random: each gets its own copy of a body mesh, one of its materials and a sword.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Material;
class Mesh;
struct SkinBinding;
}  // namespace Engine

namespace Game::Scripts::Behaviours {
class CharacterBehaviour;
class PlayerBehaviour;
}  // namespace Game::Scripts::Behaviours

namespace Game::Scripts::Controllers {

struct MeshAndMaterial {
    std::shared_ptr<Engine::Mesh> mesh;
    std::vector<std::shared_ptr<Engine::Material>> materials;
};

// The skeleton of every fighter: the fighter templates' Animators name it too ("rig").
inline constexpr std::string_view FighterRigAsset = "Animations/Fighter.rig.json";

// Body meshes are parts skinned to the fighter rig's bones, bound at the rig's rest pose. Empty
// when the rig cannot be read (logged).
const Engine::SkinBinding& FighterSkinBinding();

class CharacterData {
public:
    // Reads the asset (cached per name); null with an error naming the file and the field.
    static std::shared_ptr<CharacterData> Load(std::string_view asset);
    // Builds the player, enemy and sword templates once each, without starting them: false
    // with `problem` naming the template's file and what is wrong. The answer is kept.
    bool CheckTemplates(std::string& problem) const;

    [[nodiscard]] Behaviours::PlayerBehaviour* GetPlayerCharacter() const;
    // `count` new enemy fighters (none for a count of 0 or less).
    [[nodiscard]] std::vector<Behaviours::CharacterBehaviour*> GetRandomCharacters(int count) const;

    std::string _playerTemplate;
    std::string _meshChangerBehaviour;  // the enemy template
    std::vector<MeshAndMaterial> _meshes;
    std::vector<std::string> _weapons;

private:
    mutable bool _checked = false;
    mutable std::string _checkProblem;
};

}  // namespace Game::Scripts::Controllers
