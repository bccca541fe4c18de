#pragma once
// Reused instances of one-shot effect templates (sparks, blood): a warm game spawns them without
// building objects or allocating.
//
//   EffectPool::Spawn(*template, "SwordImpactWhite", contactPoint, &sword.GetTransform());
//
// Spawn places an idle instance of the template at `position` (world, identity rotation) as a
// child of `parent` and plays every ParticleEffect in it from the start; with no idle instance it
// builds a new one. Once all its effects have finished playing, an instance goes back to the
// pool: it leaves its parent (which may be destroyed later, as a slain fighter is) and waits,
// inactive, under the pool's own object "_EffectPool", which is kept across scene changes.
// One pool per scene, made on first use.

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class ParticleEffect;
class Scene;
class Transform;

class EffectPool : public Component {
public:
    // The spawned instance, or none when the template cannot be built (logged).
    static GameObject* Spawn(const nlohmann::json& effectTemplate, std::string_view name, Vector3 position,
                             Transform* parent);
    // Instances built so far for `effectTemplate` in this scene's pool, and how many are out.
    [[nodiscard]] static size_t InstanceCount(const Scene& scene, const nlohmann::json& effectTemplate);

protected:
    void OnUpdate() override;

private:
    struct Instance {
        const nlohmann::json* Template = nullptr;  // identity of the template (loaded once, kept)
        Ref<GameObject> Object;
        std::vector<Ref<ParticleEffect>> Effects;
        bool Out = false;
    };

    static EffectPool& Of(Scene& scene);
    GameObject* TakeOrBuild(const nlohmann::json& effectTemplate, std::string_view name, Transform* parent);
    [[nodiscard]] static bool Finished(const Instance& instance);

    std::vector<Instance> _instances;
};

}  // namespace Engine
