/*
 * Spawn chooses the scene, finds or makes its pool, and has the pool hand out an idle instance or
 * build one. The Out flag carries an instance through its cycle: TakeOrBuild sets it, and OnUpdate
 * clears it once the effects have finished and the object is back under the pool. Templates are
 * told apart by address, not content, so a template must stay where it is while its instances are
 * pooled.
 */
#include "engine/graphics/EffectPool.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/graphics/ParticleEffect.h"

namespace Engine {

namespace {
// The pool of the scene used last: a spawn usually finds it here without a search.
Ref<EffectPool> s_lastPool;
}  // namespace

EffectPool& EffectPool::Of(Scene& scene) {
    // The remembered pool is used only if it still exists and belongs to the scene asked for;
    // otherwise the scene is searched and the result remembered.
    if (EffectPool* pool = s_lastPool.Get(); pool && &pool->GetGameObject().OwningScene() == &scene) return *pool;
    EffectPool* pool = scene.FindFirst<EffectPool>();
    if (!pool) {
        GameObject& holder = scene.CreateObject("_EffectPool");
        holder.KeepAcrossSceneChanges();
        pool = &holder.AddComponent<EffectPool>();
    }
    s_lastPool = Ref<EffectPool>(pool);
    return *pool;
}

GameObject* EffectPool::Spawn(const nlohmann::json& effectTemplate, std::string_view name, Vector3 position,
                              Transform* parent) {
    // A parent decides the scene, so the instance comes from the pool of the scene its parent
    // lives in.
    Scene& scene = parent ? parent->Owner().OwningScene() : Runtime::Current().GetScene();
    GameObject* spawned = Of(scene).TakeOrBuild(effectTemplate, name, parent);
    if (!spawned) return nullptr;
    // Set on every spawn, after the parent is attached: a reused instance still carries the
    // placement of its last use.
    spawned->GetTransform().SetPosition(position);
    spawned->GetTransform().SetRotation(IdentityRotation());
    return spawned;
}

size_t EffectPool::InstanceCount(const Scene& scene, const nlohmann::json& effectTemplate) {
    const EffectPool* pool = scene.FindFirst<EffectPool>();
    if (!pool) return 0;
    // Counts idle instances as well as those out. An equal template at another address counts as a
    // different one.
    return static_cast<size_t>(std::count_if(pool->_instances.begin(), pool->_instances.end(),
                                             [&](const Instance& i) { return i.Template == &effectTemplate; }));
}

bool EffectPool::Finished(const Instance& instance) {
    // An effect that no longer exists counts as finished, and so does an instance without effects,
    // which the next OnUpdate therefore takes back.
    for (const Ref<ParticleEffect>& ref : instance.Effects)
        if (const ParticleEffect* effect = ref.Get(); effect && effect->IsPlaying()) return false;
    return true;
}

GameObject* EffectPool::TakeOrBuild(const nlohmann::json& effectTemplate, std::string_view name, Transform* parent) {
    // Instances destroyed with a parent that died first are forgotten.
    std::erase_if(_instances, [](const Instance& i) { return !i.Object; });
    for (Instance& instance : _instances) {
        if (instance.Out || instance.Template != &effectTemplate) continue;
        // The erase above left only entries whose object exists, so the reference is taken without
        // a check.
        GameObject& object = *instance.Object.Get();
        object.GetTransform().SetParent(parent);
        object.SetActive(true);
        for (const Ref<ParticleEffect>& ref : instance.Effects)
            if (ParticleEffect* effect = ref.Get()) {
                effect->Clear();
                effect->Play();
            }
        instance.Out = true;
        return &object;
    }
    // Reached when every instance of this template is out, so the pool grows to the largest number
    // in use at once: three overlapping spawns build three, and a fourth after one has returned
    // reuses it.
    GameObject* built = InstantiateTemplate(effectTemplate, parent, name);
    if (!built) return nullptr;
    Instance instance;
    instance.Template = &effectTemplate;
    instance.Object = Ref<GameObject>(built);
    // The effects are gathered once, at building; later spawns and Finished go through this list
    // instead of searching the children.
    for (ParticleEffect* effect : built->GetComponentsInChildren<ParticleEffect>(true))
        instance.Effects.emplace_back(effect);
    instance.Out = true;
    _instances.push_back(std::move(instance));
    return built;
}

void EffectPool::OnUpdate() {
    for (Instance& instance : _instances) {
        GameObject* object = instance.Object.Get();
        // An entry whose object is gone is passed over here and stays listed until the next
        // TakeOrBuild erases it.
        if (!instance.Out || !object || !Finished(instance)) continue;
        object->SetActive(false);
        object->GetTransform().SetParent(&GetTransform());
        // From here on TakeOrBuild may hand the instance out again.
        instance.Out = false;
    }
}

}  // namespace Engine
