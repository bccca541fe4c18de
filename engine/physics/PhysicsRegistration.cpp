// The template component types of the physics service (declared in PhysicsSystem.h); each
// class binds its own fields (PhysicsComponents.cpp).

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"

namespace Engine {

void RegisterPhysicsComponents() {
    ComponentRegistry& registry = ComponentRegistry::Current();
    registry.Register<Rigidbody>();
    registry.Register<BoxCollider>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<CharacterJoint>();
}

}  // namespace Engine
