/*
 * Turns JSON descriptions into shared materials, meshes, colours and particle settings, and
 * registers the graphics components that use them. A description is either an asset name, loaded
 * first, or an object, and both end in the same builders, which report each problem through the
 * reader they are given and return null. Finished materials and boneless meshes go into one
 * process-wide cache, so equal descriptions yield the same object. Meshes with bone-bound parts
 * bypass that cache because their vertices depend on a rest pose. For a skinned renderer in a
 * template, that pose is measured in a deferred step, after the bone objects exist.
 */
#include "engine/graphics/GraphicsTemplates.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Resources.h"
#include "engine/core/Excerpt.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"

namespace Engine {

using nlohmann::json;

namespace {

// Keys are "asset:" plus the name for assets, or the dumped JSON text for inline objects. A dumped
// object starts with a brace, so the two kinds cannot collide. Failures are not stored, so a bad
// description is read and reported again at its next use.
struct Cache {
    std::unordered_map<std::string, std::shared_ptr<Mesh>> Meshes;
    std::unordered_map<std::string, std::shared_ptr<Material>> Materials;
};
Cache& GetCache() {
    static Cache cache;
    return cache;
}

enum class PrimitiveKind { Box, Sphere, Capsule, Cylinder, Plane, Lathe };

// One list serves all primitive kinds and both places a primitive may stand, so a known field that
// the chosen kind has no use for, such as "profile" on a box, is accepted here.
const std::initializer_list<std::string_view> PrimitiveKeys = {
    "primitive",    "name",     "size",     "radius", "height", "segments", "rings",
    "subdivisions", "position", "rotation", "scale",  "bone",   "profile"};

// Placement of a primitive inside its mesh: translate, rotate (Euler degrees), scale.
bool ReadPlacement(const json& d, const FieldReader& at, Matrix4x4& placement) {
    // These defaults give the identity, so a primitive without placement fields stays where its
    // builder made it.
    Vector3 position(0.0f), rotation(0.0f), scale(1.0f);
    const bool ok = AllRead({at.Read(d, "position", position),
                             at.Read(d, "rotation", rotation, FieldOptions().Hint("Euler angles in degrees")),
                             at.Read(d, "scale", scale, FieldOptions().Uniform())});
    // The rightmost matrix acts first: scale, then rotation, then translation. With scale 2 and
    // position [0, 1, 0], the point (0, 0.5, 0) goes to (0, 1, 0) and then to (0, 2, 0). Another
    // order would scale or turn the offset too.
    placement = glm::translate(Matrix4x4(1.0f), position) * glm::mat4_cast(EulerDegrees(rotation)) *
                glm::scale(Matrix4x4(1.0f), scale);
    return ok;
}

// Reads the fields that have one type for all kinds first, then lets the chosen kind read "size"
// or "profile" itself, since "size" is three numbers for a box but two for a plane. Placement and
// "bone" are left to the caller.
std::shared_ptr<Mesh> BuildPrimitive(const json& d, const FieldReader& at) {
    PrimitiveKind kind = PrimitiveKind::Box;
    // A "rings" value of 0 or less stands for "not given", because the fallback differs by kind:
    // 16 for a sphere, 8 for a capsule.
    int segments = 24, rings = 0, subdivisions = 1;
    float radius = 0.5f, height = 2.0f;
    // The braced list evaluates every read before the results are combined, so one pass reports
    // all bad fields instead of stopping at the first.
    const bool ok =
        AllRead({at.Read(d, "primitive", kind,
                         FieldOptions().Required().Names<PrimitiveKind>({{"box", PrimitiveKind::Box},
                                                                         {"sphere", PrimitiveKind::Sphere},
                                                                         {"capsule", PrimitiveKind::Capsule},
                                                                         {"cylinder", PrimitiveKind::Cylinder},
                                                                         {"plane", PrimitiveKind::Plane},
                                                                         {"lathe", PrimitiveKind::Lathe}})),
                 at.Read(d, "segments", segments), at.Read(d, "rings", rings), at.Read(d, "subdivisions", subdivisions),
                 at.Read(d, "radius", radius, FieldOptions().Above(0).Hint("metres")),
                 at.Read(d, "height", height, FieldOptions().AtLeast(0).Hint("metres"))});
    if (!ok) return nullptr;
    switch (kind) {
        case PrimitiveKind::Box: {
            Vector3 size(1.0f);
            if (!at.Read(d, "size", size, FieldOptions().Uniform())) return nullptr;
            return Mesh::CreateBox(size);
        }
        case PrimitiveKind::Sphere:
            return Mesh::CreateSphere(radius, segments, rings > 0 ? rings : 16);
        case PrimitiveKind::Capsule:
            return Mesh::CreateCapsule(radius, height, segments, rings > 0 ? rings : 8);
        case PrimitiveKind::Cylinder:
            return Mesh::CreateCylinder(radius, height, segments);
        case PrimitiveKind::Plane: {
            Vector2 size(10.0f);
            if (!at.Read(d, "size", size, FieldOptions().Uniform().Hint("[x, z]"))) return nullptr;
            return Mesh::CreatePlane(size, subdivisions);
        }
        case PrimitiveKind::Lathe: {
            std::vector<Vector2> profile;
            if (!at.Read(d, "profile", profile, FieldOptions().Required().Hint("[radius, y] points from the top down")))
                return nullptr;
            // A single point spans no surface between two rings, so two are the minimum. The
            // required read above has succeeded, so "profile" exists and the const lookup
            // d["profile"] is valid.
            if (profile.size() < 2) {
                at.Expected("profile", "at least two [radius, y] points", d["profile"]);
                return nullptr;
            }
            for (size_t i = 0; i < profile.size(); ++i) {
                if (profile[i].x < 0.0f) {
                    at.Expected("profile", "radii of 0 or more", d["profile"], " (point " + std::to_string(i) + ")");
                    return nullptr;
                }
                // Equal heights are allowed, which makes flat caps possible: [0, 1], [0.5, 1],
                // [0.5, 0] passes as a flat top and a straight wall. [0.5, 0], [0.5, 1] is refused
                // at point 1.
                if (i > 0 && profile[i].y > profile[i - 1].y) {
                    at.Expected("profile", "points from the top down (y never rising)", d["profile"],
                                " (point " + std::to_string(i) + " rises)");
                    return nullptr;
                }
            }
            return Mesh::CreateLathe(profile, segments);
        }
    }
    // Reached only if the kind matches no case; each case above returns by itself.
    return nullptr;
}

// Builds a new mesh on each call, without touching the cache, from either a "parts" compound or a
// single primitive. The binding is consulted only when a part names a bone, so callers may pass
// null for a description without bones.
std::shared_ptr<Mesh> BuildMesh(const json& d, const FieldReader& at, const SkinBinding* binding) {
    if (!d.is_object()) {
        at.Problem(std::string("a mesh must be the name of a mesh asset or a mesh object, got ") + d.type_name());
        return nullptr;
    }
    // The presence of "parts" alone selects the compound form, and then only "name" may stand
    // beside it: a placement has to go on the individual parts. An empty list gives an empty mesh.
    if (auto parts = d.find("parts"); parts != d.end()) {
        std::string name = "Parts";
        if (!at.KnownFields(d, {"parts", "name"}) || !at.Read(d, "name", name)) return nullptr;
        if (!parts->is_array()) {
            at.Expected("parts", "a list of primitives", *parts);
            return nullptr;
        }
        auto mesh = std::make_shared<Mesh>(name);
        bool skinned = false;
        // One bad part abandons the whole mesh, so a caller gets either all parts or null.
        for (size_t i = 0; i < parts->size(); ++i) {
            const json& part = (*parts)[i];
            const FieldReader partAt = at.Member("parts").Entry(i);
            if (!part.is_object()) {
                at.Expected("parts[" + std::to_string(i) + "]", "a primitive object", part);
                return nullptr;
            }
            if (!partAt.KnownFields(part, PrimitiveKeys)) return nullptr;
            auto primitive = BuildPrimitive(part, partAt);
            Matrix4x4 placement;
            if (!primitive || !ReadPlacement(part, partAt, placement)) return nullptr;
            // -1 marks a part that names no bone.
            int bone = -1;
            if (part.contains("bone")) {
                std::string boneName;
                if (!partAt.Read(part, "bone", boneName, FieldOptions().Hint("a bone name"))) return nullptr;
                if (!binding) {
                    partAt.Problem("field \"bone\" binds the part to " + QuotedExcerpt(boneName) +
                                   ", which needs a skinned renderer (or a SkinBinding)");
                    return nullptr;
                }
                auto found = std::find(binding->BoneNames.begin(), binding->BoneNames.end(), boneName);
                // The index found in BoneNames is used on RestModel below, so lists of different
                // lengths are refused here with the same message as an unknown name.
                if (found == binding->BoneNames.end() || binding->RestModel.size() != binding->BoneNames.size()) {
                    partAt.Expected("bone", "one of the bones the part can be bound to", boneName,
                                    ", which is not one");
                    return nullptr;
                }
                bone = static_cast<int>(found - binding->BoneNames.begin());
                // The part's own placement is in bone space, and the rest matrix on the left
                // carries it into mesh space. For a bone resting at (0, 1, 0) without rotation, a
                // part at [0, 0.2, 0] ends up centred on (0, 1.2, 0).
                placement = binding->RestModel[static_cast<size_t>(bone)] * placement;
                skinned = true;
            }
            mesh->Append(*primitive, placement, bone);
        }
        if (skinned) {
            // There is one bind pose for each bone of the binding, used or not, so that pose i
            // belongs to the bone index i given to Append. The inverse cancels the rest matrix, so
            // a bone standing at its rest pose leaves the vertices where they were built.
            std::vector<Matrix4x4> bindPoses;
            for (const Matrix4x4& rest : binding->RestModel) bindPoses.push_back(glm::inverse(rest));
            // Unbound parts of a skinned mesh follow bone 0, which Append gave them.
            mesh->SetBindPoses(std::move(bindPoses));
        }
        return mesh;
    }
    if (!at.KnownFields(d, PrimitiveKeys)) return nullptr;
    // The shared key list lets "bone" through, so a lone primitive has to refuse it separately.
    if (d.contains("bone")) {
        at.Problem("field \"bone\" belongs on a part of a \"parts\" mesh");
        return nullptr;
    }
    std::string name;
    if (!at.Read(d, "name", name)) return nullptr;
    auto primitive = BuildPrimitive(d, at);
    Matrix4x4 placement;
    if (!primitive || !ReadPlacement(d, at, placement)) return nullptr;
    // Without a placement the primitive is returned as built, with no copy. It keeps its built-in
    // name unless the description gives one.
    if (!d.contains("position") && !d.contains("rotation") && !d.contains("scale")) {
        if (d.contains("name")) primitive->SetName(name);
        return primitive;
    }
    // The placement is baked into the vertices of a fresh mesh, which takes over the primitive's
    // name when none is given.
    auto mesh = std::make_shared<Mesh>(d.contains("name") ? name : primitive->Name());
    mesh->Append(*primitive, placement);
    return mesh;
}

// Decides whether a mesh needs a binding and must stay out of the cache. Presence of the field is
// enough: a "bone" of the wrong type also counts, so that BuildMesh gets to report it.
bool UsesBones(const json& d) {
    if (!d.is_object()) return false;
    auto parts = d.find("parts");
    if (parts == d.end() || !parts->is_array()) return false;
    return std::any_of(parts->begin(), parts->end(), [](const json& p) { return p.is_object() && p.contains("bone"); });
}

bool IsDescription(const FieldInput& in, const char* what) {
    if (in.Value().is_string() || in.Value().is_object()) return true;
    return in.Expected(std::string("the name of a ") + what + " asset or a " + what + " object");
}

// The problems of an asset go to its own file; "" when it cannot be loaded (reported).
std::shared_ptr<const json> LoadAsset(const std::string& name, const char* what, const FieldReader& at) {
    // A failed load is reported where the name was used, but a wrong top-level type is reported in
    // the asset's own file. A non-null result is therefore an object, which callers rely on.
    auto asset = Resources::LoadJson(name);
    if (!asset)
        at.Problem(std::string(what) + " asset " + QuotedExcerpt(name) + " cannot be loaded (see the error above)");
    else if (!asset->is_object()) {
        at.InFile(Resources::DescribeFile(name)).Problem(std::string("the top level must be a ") + what + " object");
        asset = nullptr;
    }
    return asset;
}

// The first problem of reading without a file, into `error`.
template <class F>
auto WithoutFile(std::string* error, F read) {
    // The problem list lives only for this call. The first problem is copied out, and `error`
    // keeps its old content when there is none.
    ContentProblems problems;
    auto result = read(FieldReader(problems, ""));
    if (error && problems.Any()) *error = problems.First();
    return result;
}

}  // namespace

// ---- Materials, meshes, colours, particles ----

std::shared_ptr<Material> MaterialFromJson(const json& value, const FieldReader& at) {
    Cache& cache = GetCache();
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        const std::string key = "asset:" + name;
        if (auto it = cache.Materials.find(key); it != cache.Materials.end()) return it->second;
        auto asset = LoadAsset(name, "material", at);
        if (!asset) return nullptr;
        // LoadAsset returns only objects, so this recursion goes one level deep. The inner call
        // also caches the material under its dumped text, so an inline object with the same
        // content shares it.
        auto material = MaterialFromJson(*asset, at.InFile(Resources::DescribeFile(name)));
        if (material) cache.Materials[key] = material;
        return material;
    }
    if (!value.is_object()) {
        at.Problem(std::string("a material must be the name of a material asset or a material object, got ") +
                   value.type_name());
        return nullptr;
    }
    // The JSON object type keeps its keys sorted, so the order of fields in the source does not
    // matter. Number spelling does: 1 and 1.0 dump differently and give two materials.
    const std::string key = value.dump();
    if (auto it = cache.Materials.find(key); it != cache.Materials.end()) return it->second;
    if (!at.KnownFields(value, {"name", "color", "emission", "shading", "top", "horizon", "bottom"})) return nullptr;
    std::shared_ptr<Material> material;
    // Any one of the three colours makes a sky; those left out keep the SkyMaterial defaults.
    if (value.contains("top") || value.contains("horizon") || value.contains("bottom")) {
        auto sky = std::make_shared<SkyMaterial>();
        if (!AllRead({at.Read(value, "top", sky->Top), at.Read(value, "horizon", sky->Horizon),
                      at.Read(value, "bottom", sky->Bottom)}))
            return nullptr;
        // This must come before "color" is read below, so that an explicit "color" still wins over
        // the horizon.
        sky->BaseColor = sky->Horizon;
        material = sky;
    } else {
        material = std::make_shared<Material>();
    }
    // Read into a local because Emission is optional: it is set only when the field is present, so
    // an absent field means no glow rather than a glow of the default colour.
    Color emission;
    const bool ok = AllRead(
        {at.Read(value, "name", material->Name), at.Read(value, "color", material->BaseColor),
         at.Read(value, "emission", emission),
         at.Read(value, "shading", material->Shading,
                 FieldOptions().Names<ShadingKind>({{"lit", ShadingKind::Lit}, {"unlit", ShadingKind::Unlit}}))});
    if (!ok) return nullptr;
    if (value.contains("emission")) material->Emission = emission;
    cache.Materials[key] = material;
    return material;
}

// Boneless meshes are cached, but a mesh with bones is built anew for each call, since the same
// description gives other vertices under another binding.
std::shared_ptr<Mesh> MeshFromJson(const json& value, const FieldReader& at, const SkinBinding* binding) {
    Cache& cache = GetCache();
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        auto asset = LoadAsset(name, "mesh", at);
        if (!asset) return nullptr;
        const FieldReader assetAt = at.InFile(Resources::DescribeFile(name));
        // The asset has to be loaded before any cache lookup, because only its content tells
        // whether it uses bones.
        if (UsesBones(*asset)) return BuildMesh(*asset, assetAt, binding);
        const std::string key = "asset:" + name;
        if (auto it = cache.Meshes.find(key); it != cache.Meshes.end()) return it->second;
        auto mesh = BuildMesh(*asset, assetAt, nullptr);
        if (mesh) cache.Meshes[key] = mesh;
        return mesh;
    }
    if (UsesBones(value)) return BuildMesh(value, at, binding);
    // A value that is neither a string nor an object also gets here; BuildMesh reports it and
    // returns null, so nothing is cached for it.
    const std::string key = value.dump();
    if (auto it = cache.Meshes.find(key); it != cache.Meshes.end()) return it->second;
    auto mesh = BuildMesh(value, at, nullptr);
    if (mesh) cache.Meshes[key] = mesh;
    return mesh;
}

std::shared_ptr<Material> ReadMaterialField(const FieldInput& in) {
    return IsDescription(in, "material") ? MaterialFromJson(in.Value(), in.Inside()) : nullptr;
}

std::shared_ptr<Mesh> ReadMeshField(const FieldInput& in, const SkinBinding* binding) {
    return IsDescription(in, "mesh") ? MeshFromJson(in.Value(), in.Inside(), binding) : nullptr;
}

std::optional<Color> ColorFromJson(const json& value, std::string* error) {
    return WithoutFile(error, [&](const FieldReader& at) -> std::optional<Color> {
        Color color;
        if (!FieldCodec<Color>::Read(FieldInput(at, "colour", value, FieldOptions()), color)) return std::nullopt;
        return color;
    });
}

std::shared_ptr<Material> MaterialFromJson(const json& value, std::string* error) {
    // The lambda passes a FieldReader, which selects the other overload instead of calling this
    // one again.
    return WithoutFile(error, [&](const FieldReader& at) { return MaterialFromJson(value, at); });
}

std::shared_ptr<Mesh> MeshFromJson(const json& value, std::string* error, const SkinBinding* binding) {
    return WithoutFile(error, [&](const FieldReader& at) { return MeshFromJson(value, at, binding); });
}

bool ParticleSettingsFromJson(const json& fields, ParticleSettings& settings, const FieldReader& at) {
    // The field table is built once, on the first call, and reused for all later reads.
    static const FieldBinder<ParticleSettings> binder = [] {
        FieldBinder<ParticleSettings> b;
        ParticleSettings::Bind(b);
        return b;
    }();
    return binder.Read(fields, settings, at, nullptr, nullptr, {"type"});
}

// Reports nothing: an asset that fails to load, or a mesh without bones, gives an empty list, and
// "bone" values that are not strings are skipped. Parts on Hips, Torso, Hips give Hips, Torso.
std::vector<std::string> MeshBoneNames(const json& value) {
    std::vector<std::string> names;
    const json* d = &value;
    // Declared out here to keep the loaded JSON alive while `d` points into it.
    std::shared_ptr<const json> asset;
    if (value.is_string()) {
        asset = Resources::LoadJson(value.get<std::string>());
        if (!asset) return names;
        d = asset.get();
    }
    if (!UsesBones(*d)) return names;
    for (const json& part : (*d)["parts"])
        if (part.is_object())
            if (auto b = part.find("bone"); b != part.end() && b->is_string())
                if (std::find(names.begin(), names.end(), b->get<std::string>()) == names.end())
                    names.push_back(b->get<std::string>());
    return names;
}

// A boneless mesh is set at once and shared through the cache; one with bones is deferred to the
// end of the template. After a reported problem the renderer's mesh is left as it was.
void ReadSkinnedMeshField(SkinnedMeshRenderer& skin, const FieldInput& in) {
    if (!IsDescription(in, "mesh")) return;
    // Without "bones", the renderer binds the bones its mesh's parts name.
    if (!in.Holder() || !in.Holder()->contains("bones")) skin.SetBoneNames(MeshBoneNames(in.Value()));
    // Resolving the description to JSON first lets an asset name hold a parts mesh too.
    json description = in.Value();
    FieldReader at = in.Inside();
    if (description.is_string()) {
        const std::string name = description.get<std::string>();
        auto asset = LoadAsset(name, "mesh", at);
        if (!asset) return;
        if (!UsesBones(*asset)) {
            // Passes the asset name, not its loaded content, so the mesh is cached under the name
            // and shared with other users of that asset.
            if (auto mesh = MeshFromJson(description, at)) skin.SetSharedMesh(mesh);
            return;
        }
        description = *asset;
        // From here on problems belong to the asset's file, including those found later in the
        // deferred step, which takes a copy of this reader.
        at = at.InFile(Resources::DescribeFile(name));
    }
    if (!UsesBones(description)) {
        if (auto mesh = MeshFromJson(description, at)) skin.SetSharedMesh(mesh);
        return;
    }
    TemplateContext* context = in.Template();
    if (!context) {
        in.Problem("a mesh of parts bound to bones is built in an object template, from its bone objects");
        return;
    }
    // Parts bound to bones: built once the whole template exists, from where its bone objects
    // stand relative to the renderer (the template's rest pose).
    context->Defer([&skin, description, at, owner = in.At()] {
        // Runs later, so the description and readers are captured by value, while the renderer is
        // held by reference and must still exist then. Its bone names are fetched only now, so a
        // "bones" field read after "mesh" is respected.
        SkinBinding binding;
        binding.BoneNames = skin.BoneNames();
        // World space to the renderer's space: with the renderer at (2, 0, 0) and a bone at (2, 1,
        // 0), both unrotated and unscaled, the bone rests at (0, 1, 0). Where the template stands
        // in the world thus drops out.
        const Matrix4x4 toRenderer = skin.GetTransform().WorldToLocalMatrix();
        for (const std::string& name : binding.BoneNames) {
            GameObject* bone = SkinnedMeshRenderer::FindBoneObject(skin.GetGameObject(), name);
            if (!bone) {
                owner.Problem("no bone object named " + QuotedExcerpt(name) + " at or near " +
                              Excerpt(skin.GetGameObject().Name()) +
                              " (a bone of its \"bones\" or of its mesh's parts)");
                return;
            }
            // Adds one matrix per name in the same order, which keeps the two lists of the binding
            // equal in length as BuildMesh demands.
            binding.RestModel.push_back(toRenderer * bone->GetTransform().LocalToWorldMatrix());
        }
        if (auto mesh = MeshFromJson(description, at, &binding)) skin.SetSharedMesh(mesh);
    });
}

// Drops only the cache's own references. Renderers holding a mesh or material keep it, while later
// reads build new objects that are not shared with those.
void ClearGraphicsAssetCache() {
    GetCache().Meshes.clear();
    GetCache().Materials.clear();
}

void RegisterGraphicsComponents() {
    // The registry is looked up on each call and not remembered, so the registration goes to
    // whichever one is current at that moment.
    auto& registry = ComponentRegistry::Current();
    registry.Register<MeshRenderer>();
    registry.Register<SkinnedMeshRenderer>();
    registry.Register<Camera>();
    registry.Register<ParticleEffect>();
}

}  // namespace Engine
