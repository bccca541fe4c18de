/*
 * Connects meshes to scene objects for drawing: keeps a list of enabled renderers per runtime,
 * resolves bones by name, and computes skin matrices and world boxes. A renderer joins the list in
 * OnEnable and leaves it in OnDisable or its destructor. For skinned meshes, Bones fills a cache
 * of objects on demand, ComputeSkinMatrices combines them with the bind poses, and WorldBounds
 * uses those matrices, falling back to the rigid box when they cannot be made. The Bind functions
 * declare the template fields that set all this up.
 */
#include "engine/graphics/MeshRenderer.h"

#include <algorithm>

#include "engine/assets/FieldBinder.h"
#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"

namespace Engine {
namespace {

// One runtime's active renderers, in enable order.
struct ActiveRendererList {
    std::vector<RendererComponent*> List;
};

// Renderers keep a pointer to this list while registered, so it must stay at the same address for
// that long.
std::vector<RendererComponent*>& ActiveIn(Runtime& runtime) {
    return runtime.Context().Services.Get<ActiveRendererList>().List;
}

Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    // The world box of a turned box: each world extent sums the absolute matrix entries.
    const Vector3 center(m * Vector4(local.Center, 1.0f));
    Vector3 extents(0.0f);
    // Glm matrices are indexed column first, hence m[col][row]. A box of extents (1, 1, 1) turned
    // 45 degrees around y gets a world x extent of 0.707 + 0.707 = 1.414.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) extents[row] += std::abs(m[col][row]) * local.Extents[col];
    return {center, extents};
}

}  // namespace

GameObject* SkinnedMeshRenderer::FindBoneObject(GameObject& start, std::string_view name) {
    if (start.Name() == name) return &start;
    int level = 0;
    // Level 0 searches below `start` and level 1 tests its parent, then searches below that. A
    // start object without a parent ends the loop early.
    for (Transform* t = &start.GetTransform(); t && level <= BoneSearchLevels; t = t->Parent(), ++level) {
        if (t != &start.GetTransform() && t->Owner().Name() == name) return &t->Owner();
        if (Transform* found = t->Find(name)) return &found->Owner();
    }
    return nullptr;
}

// Covers destruction while still registered, which would leave a dangling pointer in the list.
// After OnDisable the pointer is null and nothing happens.
RendererComponent::~RendererComponent() {
    if (_activeList) std::erase(*_activeList, this);
}

void RendererComponent::OnEnable() {
    auto& renderers = ActiveIn(GetRuntime());
    _activeList = &renderers;
    // The search keeps a renderer from being listed, and so drawn, twice.
    if (std::find(renderers.begin(), renderers.end(), this) == renderers.end()) renderers.push_back(this);
}

void RendererComponent::OnDisable() {
    // Erasing closes the gap without reordering the others, so enable order holds.
    if (_activeList) std::erase(*_activeList, this);
    _activeList = nullptr;
}

// The span views the live list. Enabling or disabling a renderer can invalidate it, so copy the
// list before a loop that may do so.
std::span<RendererComponent* const> RendererComponent::ActiveRenderers() { return ActiveIn(Runtime::Current()); }
std::span<RendererComponent* const> RendererComponent::ActiveRenderers(Runtime& runtime) { return ActiveIn(runtime); }

Matrix4x4 RendererComponent::WorldMatrix() const { return GetTransform().LocalToWorldMatrix(); }

Bounds RendererComponent::WorldBounds() const {
    // Without a mesh, a box of zero size marks the object's position.
    if (!_mesh) return {GetTransform().Position(), Vector3(0.0f)};
    return TransformBounds(_mesh->GetBounds(), WorldMatrix());
}

// Only forgets the old bones; the lookup waits until Bones is called, when the objects may exist.
void SkinnedMeshRenderer::SetBoneNames(std::vector<std::string> names) {
    _boneNames = std::move(names);
    _bones.clear();
    _resolved = false;
}

// Names are recorded from the objects so that a bone destroyed later can be searched for again. An
// empty reference gets an empty name, which Resolve skips.
void SkinnedMeshRenderer::SetBones(std::vector<Ref<GameObject>> bones) {
    _boneNames.clear();
    for (const auto& bone : bones) _boneNames.push_back(bone ? bone->Name() : std::string());
    _bones = std::move(bones);
    _resolved = true;
}

// Const because it changes only the mutable cache. Slots that still hold an object are kept, so
// bones bound directly are not replaced by a name search.
void SkinnedMeshRenderer::Resolve() const {
    if (_bones.size() != _boneNames.size()) _bones.assign(_boneNames.size(), Ref<GameObject>());
    for (size_t i = 0; i < _boneNames.size(); ++i)
        if (!_bones[i] && !_boneNames[i].empty()) _bones[i] = FindBoneObject(GetGameObject(), _boneNames[i]);
    _resolved = true;
}

// While a named bone cannot be found, each call searches again, so a missing bone costs time until
// it appears.
const std::vector<Ref<GameObject>>& SkinnedMeshRenderer::Bones() const {
    bool missing = !_resolved;
    for (const auto& bone : _bones) missing = missing || !bone;
    // A bone destroyed or not yet created (templates build children in order) is looked up again.
    if (missing) Resolve();
    return _bones;
}

bool SkinnedMeshRenderer::ComputeSkinMatrices(std::span<Matrix4x4> out) const {
    const auto& mesh = SharedMesh();
    if (!mesh || !mesh->IsSkinned()) return false;
    const auto& bindPoses = mesh->BindPoses();
    if (bindPoses.size() > MaxBones || out.size() < bindPoses.size()) return false;
    const auto& bones = Bones();
    if (bones.size() < bindPoses.size()) return false;
    // Checked in a separate pass before the first write, which is what keeps `out` untouched on
    // failure.
    for (size_t i = 0; i < bindPoses.size(); ++i)
        if (!bones[i]) return false;
    // The bind pose applies first and takes a vertex into the bone's space; the bone's current
    // transform then takes it to the world.
    for (size_t i = 0; i < bindPoses.size(); ++i) out[i] = bones[i]->GetTransform().LocalToWorldMatrix() * bindPoses[i];
    return true;
}

// Skins each vertex on the CPU, so the box follows the current pose, at a cost that grows with the
// vertex count.
Bounds SkinnedMeshRenderer::WorldBounds() const {
    const auto& mesh = SharedMesh();
    Matrix4x4 skin[MaxBones];
    if (!mesh || !ComputeSkinMatrices(skin)) return RendererComponent::WorldBounds();
    const auto& vertices = mesh->Vertices();
    const auto& weights = mesh->BoneWeights();
    if (weights.size() != vertices.size()) return RendererComponent::WorldBounds();
    Bounds box;
    bool first = true;
    for (size_t v = 0; v < vertices.size(); ++v) {
        // Blends the vertex as placed by its bones: weights 0.75 and 0.25 with results at x = 0
        // and x = 4 give x = 1. Slots whose index has no bind pose are skipped, since their matrix
        // was never filled.
        Vector4 p(0.0f);
        for (size_t k = 0; k < 4; ++k)
            if (weights[v].Weights[k] > 0.0f && weights[v].Indices[k] >= 0 &&
                static_cast<size_t>(weights[v].Indices[k]) < mesh->BindPoses().size())
                p += weights[v].Weights[k] * (skin[weights[v].Indices[k]] * Vector4(vertices[v], 1.0f));
        const Vector3 world(p);
        // The first vertex starts the box; growing the default one would pull in a point that is
        // not part of the mesh.
        if (first)
            box = {world, Vector3(0.0f)};
        else
            box.Encapsulate(world);
        first = false;
    }
    return box;
}

// ---- Template fields ----

void RendererComponent::Bind(FieldBinder<RendererComponent>& b) {
    b.Field("visible", &RendererComponent::SetVisible);
    b.Field<nlohmann::json>("material", [](RendererComponent& renderer, const nlohmann::json&, const FieldInput& in) {
        // If no material could be read, the current ones stay.
        if (auto material = ReadMaterialField(in)) renderer.SetMaterials({material});
    });
    // Read after "material": with both, "material" comes first.
    auto readMaterials = [](RendererComponent& renderer, const nlohmann::json& list, const FieldInput& in) {
        if (!list.is_array()) {
            in.Expected("a list of materials (asset names or material objects)");
            return;
        }
        std::vector<std::shared_ptr<Material>> materials;
        // If the same object also has "material", the list is added behind it: "material" A with
        // "materials" B and C gives A, B, C. Otherwise the list replaces what was there.
        if (in.Holder() && in.Holder()->contains("material")) materials = renderer.Materials();
        // One unreadable entry discards the whole list, as leaving it out would shift those after
        // it. The loop still goes on to read the rest.
        bool ok = true;
        for (size_t i = 0; i < list.size(); ++i) {
            auto material = ReadMaterialField(in.Entry(i, in.Options()));
            if (material)
                materials.push_back(material);
            else
                ok = false;
        }
        // An empty list changes nothing and does not clear the materials.
        if (ok && !materials.empty()) renderer.SetMaterials(std::move(materials));
    };
    b.Field<nlohmann::json>("materials", readMaterials);
}

void MeshRenderer::Bind(FieldBinder<MeshRenderer>& b) {
    b.Type("MeshRenderer");
    b.Inherit(&RendererComponent::Bind);
    b.Field<nlohmann::json>("mesh", [](MeshRenderer& renderer, const nlohmann::json&, const FieldInput& in) {
        // A mesh that cannot be read leaves the previous one in place.
        if (auto mesh = ReadMeshField(in)) renderer.SetSharedMesh(mesh);
    });
}

void SkinnedMeshRenderer::Bind(FieldBinder<SkinnedMeshRenderer>& b) {
    b.Type("SkinnedMeshRenderer");
    b.Inherit(&RendererComponent::Bind);
    // Goes through SetBoneNames, so loading a template drops cached bones and no lookup happens
    // until they are needed.
    b.Field("bones", &SkinnedMeshRenderer::SetBoneNames).Hint("bone object names");
    b.Field<nlohmann::json>("mesh", [](SkinnedMeshRenderer& renderer, const nlohmann::json&, const FieldInput& in) {
        // The reader receives the renderer itself, as no mesh is returned here to be assigned.
        ReadSkinnedMeshField(renderer, in);
    });
}

}  // namespace Engine
