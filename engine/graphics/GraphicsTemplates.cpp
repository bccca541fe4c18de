#include "engine/graphics/GraphicsTemplates.h"

#include <algorithm>
#include <cctype>
#include <glm/gtc/matrix_transform.hpp>
#include <initializer_list>
#include <unordered_map>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"

namespace Engine {

using nlohmann::json;

namespace {

struct Cache {
    std::unordered_map<std::string, std::shared_ptr<Mesh>> Meshes;
    std::unordered_map<std::string, std::shared_ptr<Material>> Materials;
};
Cache& GetCache() {
    static Cache cache;
    return cache;
}

// The string at `name`, or `fallback` when it is absent or not a string.
std::string StringOr(const json& object, const char* name, std::string fallback) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

bool ReadFloat(const json& object, const char* name, float& out, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_number()) return Fail(error, std::string("\"") + name + "\" must be a number");
    out = it->get<float>();
    return true;
}

bool ReadInt(const json& object, const char* name, int& out, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_number_integer()) return Fail(error, std::string("\"") + name + "\" must be an integer");
    out = it->get<int>();
    return true;
}

bool ReadBool(const json& object, const char* name, bool& out, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return Fail(error, std::string("\"") + name + "\" must be true or false");
    out = it->get<bool>();
    return true;
}

bool ReadVector(const json& value, size_t size, float* out) {
    if (!value.is_array() || value.size() != size) return false;
    for (size_t i = 0; i < size; ++i) {
        if (!value[i].is_number()) return false;
        out[i] = value[i].get<float>();
    }
    return true;
}

bool ReadVec3(const json& object, const char* name, Vector3& out, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    float v[3];
    if (!ReadVector(*it, 3, v)) return Fail(error, std::string("\"") + name + "\" must be [x, y, z]");
    out = {v[0], v[1], v[2]};
    return true;
}

// A number gives both ends; [min, max] gives a range.
bool ReadRange(const json& object, const char* name, float& lo, float& hi, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (it->is_number()) {
        lo = hi = it->get<float>();
        return true;
    }
    float v[2];
    if (!ReadVector(*it, 2, v)) return Fail(error, std::string("\"") + name + "\" must be a number or [min, max]");
    lo = std::min(v[0], v[1]);
    hi = std::max(v[0], v[1]);
    return true;
}

bool ReadColorField(const json& object, const char* name, Color& out, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    std::string problem;
    auto color = ColorFromJson(*it, &problem);
    if (!color) return Fail(error, std::string("\"") + name + "\" " + problem);
    out = *color;
    return true;
}

bool CheckKeys(const json& object, std::initializer_list<const char*> known, std::string* error) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == "type") continue;
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
            return Fail(error, "unknown field \"" + it.key() + "\"");
    }
    return true;
}

// Placement of a primitive inside its mesh: translate, rotate (Euler degrees), scale.
bool ReadPlacement(const json& d, Matrix4x4& placement, std::string* error) {
    Vector3 position(0.0f), rotation(0.0f), scale(1.0f);
    if (!ReadVec3(d, "position", position, error) || !ReadVec3(d, "rotation", rotation, error)) return false;
    if (auto it = d.find("scale"); it != d.end() && it->is_number()) scale = Vector3(it->get<float>());
    else if (!ReadVec3(d, "scale", scale, error)) return false;
    placement = glm::translate(Matrix4x4(1.0f), position) * glm::mat4_cast(EulerDegrees(rotation)) *
                glm::scale(Matrix4x4(1.0f), scale);
    return true;
}

std::shared_ptr<Mesh> BuildPrimitive(const json& d, std::string* error) {
    const std::string kind = StringOr(d, "primitive", "");
    int segments = 24, rings = 0, subdivisions = 1;
    if (!ReadInt(d, "segments", segments, error) || !ReadInt(d, "rings", rings, error) ||
        !ReadInt(d, "subdivisions", subdivisions, error))
        return nullptr;
    float radius = 0.5f, height = 2.0f;
    if (!ReadFloat(d, "radius", radius, error) || !ReadFloat(d, "height", height, error)) return nullptr;
    if (radius <= 0.0f || height < 0.0f) {
        Fail(error, "\"radius\" must be above 0 and \"height\" at least 0");
        return nullptr;
    }
    if (kind == "box") {
        Vector3 size(1.0f);
        if (auto it = d.find("size"); it != d.end() && it->is_number()) size = Vector3(it->get<float>());
        else if (!ReadVec3(d, "size", size, error)) return nullptr;
        return Mesh::CreateBox(size);
    }
    if (kind == "sphere") return Mesh::CreateSphere(radius, segments, rings > 0 ? rings : 16);
    if (kind == "capsule") return Mesh::CreateCapsule(radius, height, segments, rings > 0 ? rings : 8);
    if (kind == "cylinder") return Mesh::CreateCylinder(radius, height, segments);
    if (kind == "plane") {
        Vector2 size(10.0f);
        if (auto it = d.find("size"); it != d.end()) {
            float v[2];
            if (it->is_number()) size = Vector2(it->get<float>());
            else if (ReadVector(*it, 2, v)) size = {v[0], v[1]};
            else {
                Fail(error, "\"size\" of a plane must be [x, z] or a number");
                return nullptr;
            }
        }
        return Mesh::CreatePlane(size, subdivisions);
    }
    Fail(error, "unknown primitive \"" + kind + "\" (box, sphere, capsule, cylinder or plane)");
    return nullptr;
}

bool CheckPrimitiveKeys(const json& d, std::string* error) {
    return CheckKeys(d, {"primitive", "name", "size", "radius", "height", "segments", "rings", "subdivisions",
                         "position", "rotation", "scale", "bone"},
                     error);
}

std::shared_ptr<Mesh> BuildMesh(const json& d, std::string* error, const SkinBinding* binding) {
    if (!d.is_object()) {
        Fail(error, "a mesh must be an asset name or an object");
        return nullptr;
    }
    if (auto parts = d.find("parts"); parts != d.end()) {
        if (!CheckKeys(d, {"parts", "name"}, error)) return nullptr;
        if (!parts->is_array()) {
            Fail(error, "\"parts\" must be a list of primitives");
            return nullptr;
        }
        auto mesh = std::make_shared<Mesh>(StringOr(d, "name", "Parts"));
        bool skinned = false;
        for (const json& part : *parts) {
            if (!part.is_object() || !CheckPrimitiveKeys(part, error)) {
                if (!part.is_object()) Fail(error, "a part must be a primitive object");
                return nullptr;
            }
            auto primitive = BuildPrimitive(part, error);
            Matrix4x4 placement;
            if (!primitive || !ReadPlacement(part, placement, error)) return nullptr;
            int bone = -1;
            if (auto b = part.find("bone"); b != part.end()) {
                if (!b->is_string()) {
                    Fail(error, "\"bone\" must be a bone name");
                    return nullptr;
                }
                if (!binding) {
                    Fail(error, "part bound to bone \"" + b->get<std::string>() + "\" needs a skinned renderer (or a SkinBinding)");
                    return nullptr;
                }
                auto at = std::find(binding->BoneNames.begin(), binding->BoneNames.end(), b->get<std::string>());
                if (at == binding->BoneNames.end() || binding->RestModel.size() != binding->BoneNames.size()) {
                    Fail(error, "no bone \"" + b->get<std::string>() + "\" to bind a part to");
                    return nullptr;
                }
                bone = static_cast<int>(at - binding->BoneNames.begin());
                placement = binding->RestModel[static_cast<size_t>(bone)] * placement;
                skinned = true;
            }
            mesh->Append(*primitive, placement, bone);
        }
        if (skinned) {
            std::vector<Matrix4x4> bindPoses;
            for (const Matrix4x4& rest : binding->RestModel) bindPoses.push_back(glm::inverse(rest));
            // Unbound parts of a skinned mesh follow bone 0, which Append gave them.
            mesh->SetBindPoses(std::move(bindPoses));
        }
        return mesh;
    }
    if (!CheckPrimitiveKeys(d, error)) return nullptr;
    if (d.contains("bone")) {
        Fail(error, "\"bone\" belongs on a part of a \"parts\" mesh");
        return nullptr;
    }
    auto primitive = BuildPrimitive(d, error);
    Matrix4x4 placement;
    if (!primitive || !ReadPlacement(d, placement, error)) return nullptr;
    if (!d.contains("position") && !d.contains("rotation") && !d.contains("scale")) {
        primitive->SetName(StringOr(d, "name", primitive->Name()));
        return primitive;
    }
    auto mesh = std::make_shared<Mesh>(StringOr(d, "name", primitive->Name()));
    mesh->Append(*primitive, placement);
    return mesh;
}

bool UsesBones(const json& d) {
    if (!d.is_object()) return false;
    auto parts = d.find("parts");
    if (parts == d.end() || !parts->is_array()) return false;
    return std::any_of(parts->begin(), parts->end(), [](const json& p) { return p.is_object() && p.contains("bone"); });
}

bool ReadMaterials(const json& fields, RendererComponent& renderer, std::string* error) {
    std::vector<std::shared_ptr<Material>> materials;
    if (auto it = fields.find("material"); it != fields.end()) {
        auto material = MaterialFromJson(*it, error);
        if (!material) return false;
        materials.push_back(material);
    }
    if (auto it = fields.find("materials"); it != fields.end()) {
        if (!it->is_array()) return Fail(error, "\"materials\" must be a list");
        for (const json& m : *it) {
            auto material = MaterialFromJson(m, error);
            if (!material) return false;
            materials.push_back(material);
        }
    }
    if (!materials.empty()) renderer.SetMaterials(std::move(materials));
    return true;
}

void ConfigureRenderer(RendererComponent& renderer, const json& fields, TemplateContext& context, bool skinned) {
    std::string error;
    auto report = [&](const std::string& what) { context.Error(what + " on " + renderer.GetGameObject().Name() + ": " + error); };
    const bool known = skinned ? CheckKeys(fields, {"mesh", "material", "materials", "visible", "bones"}, &error)
                               : CheckKeys(fields, {"mesh", "material", "materials", "visible"}, &error);
    if (!known) return report(skinned ? "SkinnedMeshRenderer" : "MeshRenderer");
    bool visible = true;
    if (!ReadBool(fields, "visible", visible, &error)) return report("visible");
    renderer.SetVisible(visible);
    if (!ReadMaterials(fields, renderer, &error)) return report("material");

    auto meshField = fields.find("mesh");
    if (!skinned) {
        if (meshField == fields.end()) return;
        auto mesh = MeshFromJson(*meshField, &error);
        if (!mesh) return report("mesh");
        renderer.SetSharedMesh(mesh);
        return;
    }

    auto& skin = static_cast<SkinnedMeshRenderer&>(renderer);
    std::vector<std::string> bones;
    if (auto it = fields.find("bones"); it != fields.end()) {
        if (!it->is_array() || !std::all_of(it->begin(), it->end(), [](const json& b) { return b.is_string(); })) {
            error = "\"bones\" must be a list of bone object names";
            return report("bones");
        }
        for (const json& b : *it) bones.push_back(b.get<std::string>());
    } else if (meshField != fields.end()) {
        bones = MeshBoneNames(*meshField);
    }
    skin.SetBoneNames(bones);
    if (meshField == fields.end()) return;
    // Resolving the description to JSON first lets an asset name hold a parts mesh too.
    json description = *meshField;
    if (description.is_string()) {
        auto asset = Resources::LoadJson(description.get<std::string>());
        if (!asset) {
            error = "mesh asset \"" + description.get<std::string>() + "\" cannot be loaded";
            return report("mesh");
        }
        if (!UsesBones(*asset)) {
            auto mesh = MeshFromJson(*meshField, &error);
            if (!mesh) return report("mesh");
            skin.SetSharedMesh(mesh);
            return;
        }
        description = *asset;
    }
    if (!UsesBones(description)) {
        auto mesh = MeshFromJson(description, &error);
        if (!mesh) return report("mesh");
        skin.SetSharedMesh(mesh);
        return;
    }
    // Parts bound to bones: built once the whole template exists, from where its bone objects
    // stand relative to the renderer (the template's rest pose).
    context.Defer([&skin, &context, description, bones] {
        SkinBinding binding;
        binding.BoneNames = bones;
        const Matrix4x4 toRenderer = skin.GetTransform().WorldToLocalMatrix();
        for (const std::string& name : bones) {
            GameObject* bone = SkinnedMeshRenderer::FindBoneObject(skin.GetGameObject(), name);
            if (!bone) {
                context.Error("SkinnedMeshRenderer on " + skin.GetGameObject().Name() + ": no bone object named \"" + name + "\"");
                return;
            }
            binding.RestModel.push_back(toRenderer * bone->GetTransform().LocalToWorldMatrix());
        }
        std::string problem;
        auto mesh = MeshFromJson(description, &problem, &binding);
        if (!mesh) {
            context.Error("mesh on " + skin.GetGameObject().Name() + ": " + problem);
            return;
        }
        skin.SetSharedMesh(mesh);
    });
}

void ConfigureCamera(Camera& camera, const json& fields, TemplateContext& context) {
    std::string error;
    bool ok = CheckKeys(fields, {"fieldOfView", "near", "far", "clearColor", "clearFlags"}, &error) &&
              ReadFloat(fields, "fieldOfView", camera.FieldOfView, &error) && ReadFloat(fields, "near", camera.NearClip, &error) &&
              ReadFloat(fields, "far", camera.FarClip, &error) && ReadColorField(fields, "clearColor", camera.ClearColor, &error);
    if (ok && fields.contains("clearFlags")) {
        const std::string flags = fields["clearFlags"].is_string() ? fields["clearFlags"].get<std::string>() : "";
        if (flags == "skybox") camera.ClearFlags = CameraClear::Skybox;
        else if (flags == "color") camera.ClearFlags = CameraClear::SolidColor;
        else ok = Fail(&error, "\"clearFlags\" must be \"skybox\" or \"color\"");
    }
    if (!ok) context.Error("Camera on " + camera.GetGameObject().Name() + ": " + error);
}

void ConfigureParticles(ParticleEffect& effect, const json& fields, TemplateContext& context) {
    ParticleSettings settings;
    std::string error;
    if (!ParticleSettingsFromJson(fields, settings, &error))
        context.Error("ParticleEffect on " + effect.GetGameObject().Name() + ": " + error);
    effect.SetSettings(std::move(settings));
}

}  // namespace

std::optional<Color> ColorFromJson(const json& value, std::string* error) {
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (ReadVector(value, value.size(), c)) return Color{c[0], c[1], c[2], c[3]};
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        const bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                         std::all_of(text.begin() + 1, text.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
        if (hex) {
            auto channel = [&](size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
            return Color{channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
        }
    }
    Fail(error, "must be a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"");
    return std::nullopt;
}

std::shared_ptr<Material> MaterialFromJson(const json& value, std::string* error) {
    Cache& cache = GetCache();
    if (value.is_string()) {
        const std::string key = "asset:" + value.get<std::string>();
        if (auto it = cache.Materials.find(key); it != cache.Materials.end()) return it->second;
        auto asset = Resources::LoadJson(value.get<std::string>());
        if (!asset) {
            Fail(error, "material asset \"" + value.get<std::string>() + "\" cannot be loaded");
            return nullptr;
        }
        if (asset->is_string()) {
            Fail(error, "material asset \"" + value.get<std::string>() + "\" must hold a material object");
            return nullptr;
        }
        auto material = MaterialFromJson(*asset, error);
        if (material) cache.Materials[key] = material;
        return material;
    }
    if (!value.is_object()) {
        Fail(error, "a material must be an asset name or an object");
        return nullptr;
    }
    const std::string key = value.dump();
    if (auto it = cache.Materials.find(key); it != cache.Materials.end()) return it->second;
    if (!CheckKeys(value, {"name", "color", "emission", "shading", "top", "horizon", "bottom"}, error)) return nullptr;
    if (auto it = value.find("name"); it != value.end() && !it->is_string()) {
        Fail(error, "\"name\" must be a string");
        return nullptr;
    }
    std::shared_ptr<Material> material;
    if (value.contains("top") || value.contains("horizon") || value.contains("bottom")) {
        auto sky = std::make_shared<SkyMaterial>();
        if (!ReadColorField(value, "top", sky->Top, error) || !ReadColorField(value, "horizon", sky->Horizon, error) ||
            !ReadColorField(value, "bottom", sky->Bottom, error))
            return nullptr;
        sky->BaseColor = sky->Horizon;
        material = sky;
    } else {
        material = std::make_shared<Material>();
    }
    material->Name = StringOr(value, "name", material->Name);
    if (!ReadColorField(value, "color", material->BaseColor, error)) return nullptr;
    if (value.contains("emission")) {
        Color emission;
        if (!ReadColorField(value, "emission", emission, error)) return nullptr;
        material->Emission = emission;
    }
    if (auto it = value.find("shading"); it != value.end()) {
        const std::string shading = it->is_string() ? it->get<std::string>() : "";
        if (shading == "lit") material->Shading = ShadingKind::Lit;
        else if (shading == "unlit") material->Shading = ShadingKind::Unlit;
        else {
            Fail(error, "\"shading\" must be \"lit\" or \"unlit\"");
            return nullptr;
        }
    }
    cache.Materials[key] = material;
    return material;
}

std::shared_ptr<Mesh> MeshFromJson(const json& value, std::string* error, const SkinBinding* binding) {
    Cache& cache = GetCache();
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        auto asset = Resources::LoadJson(name);
        if (!asset) {
            Fail(error, "mesh asset \"" + name + "\" cannot be loaded");
            return nullptr;
        }
        if (asset->is_string()) {
            Fail(error, "mesh asset \"" + name + "\" must hold a mesh object");
            return nullptr;
        }
        if (UsesBones(*asset)) return BuildMesh(*asset, error, binding);
        const std::string key = "asset:" + name;
        if (auto it = cache.Meshes.find(key); it != cache.Meshes.end()) return it->second;
        auto mesh = BuildMesh(*asset, error, nullptr);
        if (mesh) cache.Meshes[key] = mesh;
        return mesh;
    }
    if (UsesBones(value)) return BuildMesh(value, error, binding);
    const std::string key = value.dump();
    if (auto it = cache.Meshes.find(key); it != cache.Meshes.end()) return it->second;
    auto mesh = BuildMesh(value, error, nullptr);
    if (mesh) cache.Meshes[key] = mesh;
    return mesh;
}

std::vector<std::string> MeshBoneNames(const json& value) {
    std::vector<std::string> names;
    const json* d = &value;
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
                if (std::find(names.begin(), names.end(), b->get<std::string>()) == names.end()) names.push_back(b->get<std::string>());
    return names;
}

bool ParticleSettingsFromJson(const json& f, ParticleSettings& s, std::string* error) {
    if (!f.is_object()) return Fail(error, "particle settings must be an object");
    if (!CheckKeys(f, {"duration", "looping", "playOnCreate", "destroyWhenDone", "burst", "rate", "maxParticles",
                       "lifetime", "speed", "direction", "spread", "radius", "gravity", "drag", "startColor",
                       "endColor", "palette", "size", "startSize", "endSize", "sizeJitter", "stretch", "spin", "shape", "blend", "seed"},
                   error))
        return false;
    if (!ReadFloat(f, "duration", s.Duration, error) || !ReadBool(f, "looping", s.Looping, error) ||
        !ReadBool(f, "playOnCreate", s.PlayOnCreate, error) || !ReadBool(f, "destroyWhenDone", s.DestroyWhenDone, error) ||
        !ReadInt(f, "burst", s.BurstCount, error) || !ReadFloat(f, "rate", s.Rate, error) ||
        !ReadInt(f, "maxParticles", s.MaxParticles, error) || !ReadRange(f, "lifetime", s.LifetimeMin, s.LifetimeMax, error) ||
        !ReadRange(f, "speed", s.SpeedMin, s.SpeedMax, error) || !ReadVec3(f, "direction", s.Direction, error) ||
        !ReadFloat(f, "spread", s.SpreadAngle, error) || !ReadFloat(f, "radius", s.ShapeRadius, error) ||
        !ReadVec3(f, "gravity", s.Gravity, error) || !ReadFloat(f, "drag", s.Drag, error) ||
        !ReadColorField(f, "startColor", s.StartColor, error) || !ReadColorField(f, "endColor", s.EndColor, error) ||
        !ReadFloat(f, "sizeJitter", s.SizeJitter, error) || !ReadFloat(f, "stretch", s.Stretch, error) ||
        !ReadRange(f, "spin", s.SpinMin, s.SpinMax, error))
        return false;
    if (f.contains("size")) {
        if (!ReadFloat(f, "size", s.StartSize, error)) return false;
        s.EndSize = s.StartSize;
    }
    if (!ReadFloat(f, "startSize", s.StartSize, error) || !ReadFloat(f, "endSize", s.EndSize, error)) return false;
    if (auto it = f.find("palette"); it != f.end()) {
        if (!it->is_array()) return Fail(error, "\"palette\" must be a list of colours");
        s.Palette.clear();
        for (const json& c : *it) {
            std::string problem;
            auto color = ColorFromJson(c, &problem);
            if (!color) return Fail(error, "a \"palette\" entry " + problem);
            s.Palette.push_back(*color);
        }
    }
    if (auto it = f.find("shape"); it != f.end()) {
        const std::string shape = it->is_string() ? it->get<std::string>() : "";
        if (shape == "round") s.Shape = ParticleShape::Round;
        else if (shape == "square") s.Shape = ParticleShape::Square;
        else return Fail(error, "\"shape\" must be \"round\" or \"square\"");
    }
    if (auto it = f.find("blend"); it != f.end()) {
        const std::string blend = it->is_string() ? it->get<std::string>() : "";
        if (blend == "alpha") s.Blend = ParticleBlend::Alpha;
        else if (blend == "additive") s.Blend = ParticleBlend::Additive;
        else return Fail(error, "\"blend\" must be \"alpha\" or \"additive\"");
    }
    if (auto it = f.find("seed"); it != f.end()) {
        if (!it->is_number_integer() || (!it->is_number_unsigned() && it->get<int64_t>() < 0))
            return Fail(error, "\"seed\" must be a whole number of at least 0");
        s.Seed = it->get<uint64_t>();
    }
    if (s.Duration <= 0.0f) return Fail(error, "\"duration\" must be above 0 seconds");
    if (s.BurstCount < 0 || s.Rate < 0.0f || s.MaxParticles < 0) return Fail(error, "\"burst\", \"rate\" and \"maxParticles\" must not be negative");
    if (s.LifetimeMin <= 0.0f) return Fail(error, "\"lifetime\" must be above 0 seconds");
    return true;
}

void ClearGraphicsAssetCache() {
    GetCache().Meshes.clear();
    GetCache().Materials.clear();
}

void RegisterGraphicsComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<MeshRenderer>("MeshRenderer", [](MeshRenderer& r, const json& f, TemplateContext& c) {
        ConfigureRenderer(r, f, c, false);
    });
    registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", [](SkinnedMeshRenderer& r, const json& f, TemplateContext& c) {
        ConfigureRenderer(r, f, c, true);
    });
    registry.Register<Camera>("Camera", ConfigureCamera);
    registry.Register<ParticleEffect>("ParticleEffect", ConfigureParticles);
}

}  // namespace Engine
