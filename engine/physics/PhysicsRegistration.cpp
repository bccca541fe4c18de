// Template component types of the physics service (declared in PhysicsSystem.h).

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/assets/ObjectTemplate.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"

namespace Engine {

namespace {

using nlohmann::json;

constexpr std::array<std::pair<std::string_view, RigidbodyConstraints>, 10> ConstraintNames{{
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
}};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Adds the flags named in `names` ("FreezePositionY|FreezeRotation"); false on an unknown name.
bool AddConstraintNames(std::string_view names, RigidbodyConstraints& out, std::string& unknown) {
    while (true) {
        const size_t bar = names.find('|');
        const std::string_view name = Trim(names.substr(0, bar));
        bool found = false;
        for (const auto& [text, flags] : ConstraintNames) {
            if (text == name) {
                out = out | flags;
                found = true;
            }
        }
        if (!found) {
            unknown = std::string(name);
            return false;
        }
        if (bar == std::string_view::npos) return true;
        names.remove_prefix(bar + 1);
    }
}

void ConfigureCollider(Collider& collider, const json& fields, TemplateContext& context) {
    collider.SetCenter(context.Vec3(fields, "center", collider.Center()));
    if (!context.Bool(fields, "enabled", true)) collider.SetEnabled(false);
    collider.SetContinuous(context.Bool(fields, "continuous", collider.Continuous()));
}

}  // namespace

void RegisterPhysicsComponents() {
    ComponentRegistry& registry = ComponentRegistry::Instance();

    registry.Register<Rigidbody>("Rigidbody", [](Rigidbody& body, const json& fields, TemplateContext& context) {
        const float mass = context.Float(fields, "mass", body.Mass());
        if (mass > 0.0f) body.SetMass(mass);
        else context.Error("field mass of the Rigidbody of " + body.Name() + " must be more than 0 kg");
        body.SetIsKinematic(context.Bool(fields, "isKinematic", body.IsKinematic()));
        body.SetUseGravity(context.Bool(fields, "useGravity", body.UseGravity()));
        auto it = fields.find("constraints");
        if (it == fields.end()) return;
        RigidbodyConstraints constraints = RigidbodyConstraints::None;
        std::string unknown;
        bool ok = true;
        if (it->is_string()) {
            ok = AddConstraintNames(it->get<std::string>(), constraints, unknown);
        } else if (it->is_array()) {
            for (const json& name : *it) {
                if (!name.is_string()) {
                    ok = false;
                    unknown = name.dump();
                    break;
                }
                if (!(ok = AddConstraintNames(name.get<std::string>(), constraints, unknown))) break;
            }
        } else {
            ok = false;
            unknown = it->dump();
        }
        if (ok) body.SetConstraints(constraints);
        else
            context.Error("field constraints of the Rigidbody of " + body.Name() + " has \"" + unknown +
                          "\"; use None, FreezePositionX/Y/Z, FreezeRotationX/Y/Z, FreezePosition, FreezeRotation or "
                          "FreezeAll, joined with |");
    });

    registry.Register<BoxCollider>("BoxCollider", [](BoxCollider& box, const json& fields, TemplateContext& context) {
        box.SetSize(context.Vec3(fields, "size", box.Size()));
        ConfigureCollider(box, fields, context);
    });

    registry.Register<SphereCollider>(
        "SphereCollider", [](SphereCollider& sphere, const json& fields, TemplateContext& context) {
            sphere.SetRadius(context.Float(fields, "radius", sphere.Radius()));
            ConfigureCollider(sphere, fields, context);
        });

    registry.Register<CapsuleCollider>(
        "CapsuleCollider", [](CapsuleCollider& capsule, const json& fields, TemplateContext& context) {
            capsule.SetRadius(context.Float(fields, "radius", capsule.Radius()));
            capsule.SetHeight(context.Float(fields, "height", capsule.Height()));
            ConfigureCollider(capsule, fields, context);
        });

    registry.Register<CharacterJoint>(
        "CharacterJoint", [](CharacterJoint& joint, const json& fields, TemplateContext& context) {
            joint.SetSwingLimit(context.Float(fields, "swing", joint.SwingLimit()));
            joint.SetTwistLimit(context.Float(fields, "twist", joint.TwistLimit()));
            joint.SetAxis(context.Vec3(fields, "axis", joint.Axis()));
            const std::string path = context.String(fields, "connectedBody", "");
            if (path.empty()) return;
            // Bones are built in any order; the path is resolved once the whole template exists.
            context.Defer([&context, target = Ref<CharacterJoint>(&joint), path] {
                CharacterJoint* j = target.Get();
                if (!j) return;
                if (Rigidbody* body = context.FindComponent<Rigidbody>(path)) j->SetConnectedBody(body);
                else
                    context.Error("the CharacterJoint of " + j->Name() + " has connectedBody \"" + path +
                                  "\", which names no object with a Rigidbody");
            });
        });
}

}  // namespace Engine
