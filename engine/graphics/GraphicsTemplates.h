#pragma once
// Object-template support for the graphics components, and the readers of meshes, materials,
// colours and particle settings that other content (levels, character data) uses too. Every
// field is read strictly by the typed field reader (engine/assets/FieldReader.h): a misspelt
// field or an unreadable value is a problem naming the file, where in it, and the field.
//
// Call RegisterGraphicsComponents() once per runtime, before instantiating templates.
// Component fields (each class binds its own; every field optional):
//
//   {"type": "MeshRenderer", "mesh": MESH, "material": MATERIAL | "materials": [MATERIAL...],
//    "visible": true}
//   {"type": "SkinnedMeshRenderer", same fields, "bones": ["Hips", "Torso", ...]}
//   {"type": "Camera", "fieldOfView": 60, "near": 0.1, "far": 500, "clearColor": COLOR,
//    "clearFlags": "skybox" | "color"}
//   {"type": "ParticleEffect", "duration": 1, "looping": false, "playOnCreate": true,
//    "destroyWhenDone": false, "burst": 30, "rate": 0, "maxParticles": 0,
//    "lifetime": 1 | [min, max], "speed": 1 | [min, max], "direction": [0, 1, 0],
//    "spread": 30, "radius": 0, "gravity": [0, -9.81, 0], "drag": 0, "startColor": COLOR,
//    "endColor": COLOR, "palette": [COLOR...], "size": S | "startSize": S, "endSize": S,
//    "sizeJitter": 0, "stretch": 0, "spin": 0 | [min, max], "shape": "round" | "square",
//    "blend": "alpha" | "additive", "seed": 0}
//
// COLOR: [r, g, b], [r, g, b, a] (0..1) or "#RRGGBB" / "#RRGGBBAA".
// MATERIAL: an asset name (its JSON is a material object), or
//   {"name": "Skin", "color": COLOR, "emission": COLOR, "shading": "lit" | "unlit"}
//   {"name": "Sky", "top": COLOR, "horizon": COLOR, "bottom": COLOR}   (a SkyMaterial)
// MESH: an asset name (its JSON is a mesh object), or a primitive
//   {"primitive": "box", "size": [x, y, z]}           {"primitive": "sphere", "radius": 0.5}
//   {"primitive": "capsule", "radius": 0.2, "height": 1.0}   (along y, height with the caps)
//   {"primitive": "cylinder", "radius": 0.5, "height": 2}    {"primitive": "plane", "size": [x, z]}
//   optional "segments", "rings", "subdivisions", and a placement "position", "rotation"
//   (Euler degrees), "scale" inside the object; or a compound
//   {"parts": [PRIMITIVE, ...]}   where a part may name a "bone": the part is then placed in
//   that bone's space and skinned to it (a SkinnedMeshRenderer binds the named bone objects of
//   its template; other users pass a SkinBinding).
//
// Meshes and materials read from the same description are shared (one object, cached for the
// process): copy a mesh with CopyFrom before changing it. Skinned part meshes are built per
// renderer.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/ParticleEffect.h"

namespace Engine {

class FieldInput;
class FieldReader;
class SkinnedMeshRenderer;

// Registers "MeshRenderer", "SkinnedMeshRenderer", "Camera" and "ParticleEffect" in the
// current runtime's ComponentRegistry. Safe to call more than once.
void RegisterGraphicsComponents();

// Bones that a parts mesh binds to: bone i is named BoneNames[i] and rests at RestModel[i]
// (bone space to the mesh's space, e.g. a rig's rest pose relative to the fighter root).
struct SkinBinding {
    std::vector<std::string> BoneNames;
    std::vector<Matrix4x4> RestModel;
};

// Readers of a description `value` found at `at` (a material asset's problems are told in its
// own file). Null/false when it cannot be read, every problem reported through `at`.
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& value, const FieldReader& at);
std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& value, const FieldReader& at,
                                   const SkinBinding* binding = nullptr);
// Reads particle fields over the values already in `settings` ("type" is skipped).
bool ParticleSettingsFromJson(const nlohmann::json& fields, ParticleSettings& settings, const FieldReader& at);
// A field holding a material or a mesh: 'field "material" must be ...' when it is neither an
// asset name nor an object, else read as above inside the field.
std::shared_ptr<Material> ReadMaterialField(const FieldInput& in);
std::shared_ptr<Mesh> ReadMeshField(const FieldInput& in, const SkinBinding* binding = nullptr);
// A skinned renderer's "mesh" field: without "bones" beside it the renderer takes the bones
// its parts name; parts bound to bones are built once the template exists, from where its bone
// objects stand relative to the renderer.
void ReadSkinnedMeshField(SkinnedMeshRenderer& renderer, const FieldInput& in);

// The same for content of no file: null/none with the first problem in `error`.
std::optional<Color> ColorFromJson(const nlohmann::json& value, std::string* error = nullptr);
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& value, std::string* error = nullptr);
std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& value, std::string* error = nullptr,
                                   const SkinBinding* binding = nullptr);
// The distinct "bone" names of a parts mesh description, in order of first use.
std::vector<std::string> MeshBoneNames(const nlohmann::json& value);

// Forgets the shared meshes and materials read so far (tests, asset reloads).
void ClearGraphicsAssetCache();

}  // namespace Engine
