#pragma once
// Components that show a mesh. A MeshRenderer draws its shared mesh rigidly at its object's
// transform. A SkinnedMeshRenderer deforms its mesh by bones: scene objects (the fighter's
// rig) found by name below the renderer's object or its parent, so a body can be a set of
// primitive parts each bound to a bone (see Mesh::Append and MeshFromJson's "parts").
//
// Materials: the first material colours the whole mesh (meshes have a single triangle list);
// further entries are kept for the game's use. A renderer without a mesh, or hidden, draws
// nothing. Renderers register themselves while enabled, so the renderer finds them without
// walking the scene.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"

namespace Engine {

class RendererComponent : public Component {
public:
    ~RendererComponent() override;

    // Template fields of every renderer: "visible", "material", "materials".
    static void Bind(FieldBinder<RendererComponent>& binder);

    [[nodiscard]] const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
    [[nodiscard]] const std::vector<std::shared_ptr<Material>>& Materials() const { return _materials; }
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { _materials = std::move(materials); }
    // The first material, or null.
    [[nodiscard]] std::shared_ptr<Material> GetMaterial() const {
        return _materials.empty() ? nullptr : _materials.front();
    }
    void SetMaterial(std::shared_ptr<Material> material) { _materials = {std::move(material)}; }

    // Hidden renderers stay enabled (and keep their place) but draw nothing.
    [[nodiscard]] bool Visible() const { return _visible; }
    void SetVisible(bool visible) { _visible = visible; }

    // Object to world, from the object's transform (scale included).
    [[nodiscard]] Matrix4x4 WorldMatrix() const;
    // World-space box around the drawn mesh (rigid meshes: the mesh box turned into the world).
    [[nodiscard]] virtual Bounds WorldBounds() const;

    // Every enabled renderer on an active object of the current runtime (or of `runtime`), in
    // enable order.
    [[nodiscard]] static std::span<RendererComponent* const> ActiveRenderers();
    [[nodiscard]] static std::span<RendererComponent* const> ActiveRenderers(Runtime& runtime);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Mesh> _mesh;
    std::vector<std::shared_ptr<Material>> _materials;
    bool _visible = true;
    std::vector<RendererComponent*>* _activeList = nullptr;  // its runtime's, while this one is in it
};

class MeshRenderer : public RendererComponent {
public:
    static void Bind(FieldBinder<MeshRenderer>& binder);
};

class SkinnedMeshRenderer : public RendererComponent {
public:
    static void Bind(FieldBinder<SkinnedMeshRenderer>& binder);

    // Most bones a skin may use (the renderer's per-draw limit: 32 matrices stay within the
    // uniform space every OpenGL 3.3 driver offers; the fighter rig has 12).
    static constexpr size_t MaxBones = 32;

    // Bone i of the mesh's bind poses and weights is the object named BoneNames()[i].
    [[nodiscard]] const std::vector<std::string>& BoneNames() const { return _boneNames; }
    void SetBoneNames(std::vector<std::string> names);
    // Binds bones directly instead of by name.
    void SetBones(std::vector<Ref<GameObject>> bones);
    // The bound bone objects (resolving names if needed); a missing bone reads as none.
    [[nodiscard]] const std::vector<Ref<GameObject>>& Bones() const;

    // Fills `out` with boneWorld[i] * bindPose[i] for every bone of the mesh. False, leaving
    // `out` untouched, when the mesh is not skinned, has more than MaxBones bones, `out` is too
    // short, or a bone is missing: the mesh is then drawn rigidly at the renderer.
    bool ComputeSkinMatrices(std::span<Matrix4x4> out) const;
    [[nodiscard]] Bounds WorldBounds() const override;

    // How bone names are found: `start` itself, its descendants, then its parent's subtree (a
    // body object beside its bones). The search goes no higher, so a fighter whose bone is
    // missing does not borrow a neighbour's.
    static constexpr int BoneSearchLevels = 1;
    [[nodiscard]] static GameObject* FindBoneObject(GameObject& start, std::string_view name);

private:
    void Resolve() const;

    std::vector<std::string> _boneNames;
    mutable std::vector<Ref<GameObject>> _bones;
    mutable bool _resolved = false;
};

}  // namespace Engine
