/*
 * Turns activation, attachment and destruction requests on scene objects into component hooks and
 * scene bookkeeping. Creation and destruction go to the owning scene, while activation is worked
 * out here: SetActive and OnHierarchyChanged both feed RefreshActive, which walks down the
 * transform tree. The _created and _live flags on a component stop Attach and RefreshActive from
 * repeating a hook that the other has already run.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Engine {

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)), _transform(*this) {}
GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, Transform* parent) {
    // A child joins its parent's scene, whichever runtime is current.
    Scene& scene = parent ? parent->Owner().OwningScene() : Runtime::Current().GetScene();
    return scene.CreateObject(std::move(name), parent);
}

void GameObject::Destroy(GameObject* object, float delaySeconds) {
    if (object) object->_scene->Destroy(object, delaySeconds);
}
void GameObject::Destroy(Component* component, float delaySeconds) {
    if (component) component->GetGameObject()._scene->Destroy(component, delaySeconds);
}
void GameObject::DestroyImmediate(GameObject* object) {
    if (object) object->_scene->DestroyImmediate(object);
}
void GameObject::DestroyImmediate(Component* component) {
    if (component) component->GetGameObject()._scene->DestroyImmediate(component);
}

void GameObject::KeepAcrossSceneChanges() {
    // Only whole hierarchies survive: keep the root this object belongs to.
    Transform* root = &_transform;
    while (root->Parent()) root = root->Parent();
    root->Owner()._keepAcrossScenes = true;
}

// The component is stored and registered before OnCreate runs, so the hook can already find it
// through GetComponent. The raw pointer survives hooks that add components, since growing the
// vector moves the unique_ptr and not its target.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->_gameObject = this;
    _components.push_back(std::move(component));
    _scene->Register(raw);
    if (!_activeInHierarchy) return;  // created when the object is first activated
    raw->_created = true;
    raw->OnCreate();
    // OnCreate may have destroyed or disabled the component, or deactivated this object, so the
    // conditions are tested again before OnEnable.
    if (raw->IsAlive() && !raw->_destroying && raw->_enabled && _activeInHierarchy && !raw->_live) {
        raw->_live = true;
        raw->OnEnable();
    }
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || _destroying) return;
    _activeSelf = active;
    const Transform* parent = _transform.Parent();
    RefreshActive(parent ? parent->Owner()._activeInHierarchy : true);
}

void GameObject::OnHierarchyChanged() {
    const Transform* parent = _transform.Parent();
    RefreshActive(parent ? parent->Owner()._activeInHierarchy : true);
}

void GameObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && _activeSelf;
    // An unchanged result ends the walk. Under a reactivated parent, a child whose own flag is
    // false gets true && false, which matches its stored false, so its whole subtree is skipped.
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    // Index loops: hooks may add components to this object.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_destroying) continue;
        if (now) {
            if (!c->_created) {
                c->_created = true;
                c->OnCreate();
            }
            if (c->_enabled && !c->_live && _activeInHierarchy) {
                c->_live = true;
                c->OnEnable();
            }
        } else {
            if (c->_live) {
                c->_live = false;
                c->OnDisable();
            }
            c->StopAllRoutines();
        }
    }
    // From a snapshot on the scene's scratch stack: hooks may re-parent children.
    std::vector<Transform*>& scratch = _scene->_transformScratch;
    const size_t first = scratch.size();
    scratch.insert(scratch.end(), _transform.Children().begin(), _transform.Children().end());
    const size_t last = scratch.size();
    // Nested calls append above last and cut back to their own first: with first 3 and two
    // children, slots 3 and 4 survive the recursion. Indexing is needed because that growth can
    // reallocate the vector.
    for (size_t i = first; i < last; ++i) scratch[i]->Owner().RefreshActive(_activeInHierarchy);
    scratch.resize(first);
}

}  // namespace Engine
