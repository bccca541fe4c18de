#pragma once
// Object templates: scene-object trees described as JSON assets, instantiated into copies.
//
//   {
//     "name": "Stage_1", "tag": "Untagged", "layer": "Default", "active": true,
//     "position": [0, 0, 12], "rotation": [0, 180, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "StageController", "spawnPositions": ["Spawn_0", "Spawn_1"] } ],
//     "children": [ { "name": "Spawn_0", "position": [0, 0, 3] },
//                   { "template": "Characters/Sword_Broad", "position": [0, 0.1, 0] } ]
//   }
//
// Rotations are Euler angles in degrees. A child with "template" instantiates that asset
// (its other members override the asset's root). Component types are registered by name in
// the ComponentRegistry, each with the fields its class binds (FieldBinder.h); references to
// other objects of the same template are paths, resolved once the whole tree exists.
// Components receive their creation hook only after every field is set.
//
// Templates are read strictly (FieldReader.h): a field that is misspelt or whose value cannot be
// read is a problem, never a silent default, named by the file, the object path and the field:
//   /.../Levels/Level_Frost.json: Level_Frost/Ground/BoxCollider: field "size" must be 3 numbers, got "big"
// A template with any problem (in itself or in a template it includes) is not built: every
// problem is logged, and the instantiation returns null.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace Engine {

// Instantiates the template asset `name` (see Resources) under `parent`. Null when it is
// missing, malformed or has any problem: each problem is logged, and `error`, when given,
// receives one line naming the template and its first problem.
GameObject* Instantiate(std::string_view name, Transform* parent = nullptr, std::string* error = nullptr);
// The same from a description; `source` names it in problems.
GameObject* InstantiateTemplate(const nlohmann::json& description, Transform* parent, std::string_view source,
                                std::string* error = nullptr);

}  // namespace Engine
