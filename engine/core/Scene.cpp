/*
 * Creates, steps and destroys the objects of a scene while hooks may create, destroy or re-parent
 * others at almost any point. Creation gives each object and component an index into its list, so
 * removal needs no search there. Destruction runs the hooks at once but only parks the memory,
 * which EndOfFrame, ChangeScene or Clear releases later. A component first waits in the pending
 * list until StartPending finds it active, and the update walks skip it until then. The walks go
 * by index and removals leave null slots, which EndOfFrame compacts when no walk is running.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

Scene::~Scene() { Clear(); }

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *object;
    ref._sceneIndex = _objects.size();
    _objects.push_back(std::move(object));
    // Links the new object directly instead of through SetParent: it has no children, components
    // or earlier place to leave. With a parent it takes over that parent's active state and stays
    // out of the root list.
    if (parent) {
        ref._transform._parent = parent;
        parent->_children.push_back(&ref._transform);
        ref._activeInHierarchy = parent->Owner().ActiveInHierarchy();
    } else {
        _roots.push_back(&ref._transform);
    }
    return ref;
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (Transform* root : _roots)
        if (root->Owner().Name() == name && !root->Owner()._destroying) return &root->Owner();
    return nullptr;
}

void Scene::AddRoot(GameObject* object) { _roots.push_back(&object->_transform); }

void Scene::RemoveRoot(GameObject* object) {
    _roots.erase(std::remove(_roots.begin(), _roots.end(), &object->_transform), _roots.end());
}

void Scene::Register(Component* component) {
    component->_sceneSlot = _components.size();
    _components.push_back(component);
    _pendingStart.push_back(component);
}

// Only queues, so the object stays fully live until EndOfFrame finds it due. The time is game
// time: a delay of 2 asked for at 10 is due at 12, and a pause holds it back. Negative delays
// count as 0.
void Scene::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->_destroying) return;
    _destroyQueue.push_back({Time::GameTime() + std::max(0.0f, delaySeconds), Ref<GameObject>(object), {}});
}

void Scene::Destroy(Component* component, float delaySeconds) {
    if (!component || component->_destroying) return;
    _destroyQueue.push_back({Time::GameTime() + std::max(0.0f, delaySeconds), {}, Ref<Component>(component)});
}

void Scene::DestroyImmediate(GameObject* object) {
    if (!object || object->_destroying) return;
    // Only the top object is unlinked here; DestroyHierarchy cuts the links below it. Clear relies
    // on this step, since its loop ends only when each call takes a root off the list.
    object->_transform.DetachFromParent();
    DestroyHierarchy(*object);
}

// Two passes, so that every live component gets OnDisable before the first OnDestroy on this
// object, and its own hooks run before those of its children. The loops use indices and re-read
// the size because a hook may add components.
void Scene::DestroyHierarchy(GameObject& object) {
    object._destroying = true;
    for (size_t i = 0; i < object._components.size(); ++i) {
        Component* c = object._components[i].get();
        if (c->_destroying) continue;
        if (c->_live) {
            c->_live = false;
            c->OnDisable();
        }
        c->StopAllRoutines();
    }
    for (size_t i = 0; i < object._components.size(); ++i) {
        Component* c = object._components[i].get();
        if (c->_destroying) continue;
        c->_destroying = true;
        if (c->_created) c->OnDestroy();
        c->StopAllRoutines();  // OnDestroy may have started one
    }
    // The children are walked from a snapshot on the scene's scratch stack (hooks may re-parent
    // them); nested walks push above it and pop back, so none allocates once warm.
    const size_t first = _transformScratch.size();
    _transformScratch.insert(_transformScratch.end(), object._transform._children.begin(),
                             object._transform._children.end());
    const size_t last = _transformScratch.size();
    // Read by index because a nested call may grow and reallocate the stack. With three children
    // at 0 to 2, a child with two of its own uses 3 and 4, then shrinks the stack back to 3.
    for (size_t i = first; i < last; ++i) {
        Transform* child = _transformScratch[i];
        child->_parent = nullptr;
        DestroyHierarchy(child->Owner());
    }
    _transformScratch.resize(first);
    object._transform._children.clear();
    ReleaseObject(object);
}

void Scene::ReleaseObject(GameObject& object) {
    for (auto& c : object._components) {
        c->MarkDestroyed();
        // The slot is nulled, not erased, so an update walk in progress neither skips nor repeats
        // a component.
        if (c->_sceneSlot < _components.size() && _components[c->_sceneSlot] == c.get()) {
            _components[c->_sceneSlot] = nullptr;
            ++_nullComponents;
        }
        _deadComponents.push_back(std::move(c));
    }
    object._components.clear();
    object.MarkDestroyed();
    // Swap-remove from the owning list; the memory is released at the end of the frame.
    const size_t index = object._sceneIndex;
    std::unique_ptr<GameObject> owned = std::move(_objects[index]);
    // Removing index 1 of four moves the last object from 3 to 1 and corrects its stored index.
    // Order in this list therefore means nothing.
    if (index + 1 != _objects.size()) {
        _objects[index] = std::move(_objects.back());
        _objects[index]->_sceneIndex = index;
    }
    _objects.pop_back();
    _deadObjects.push_back(std::move(owned));
}

void Scene::DestroyImmediate(Component* component) {
    if (!component || component->_destroying) return;
    GameObject& owner = component->GetGameObject();
    if (component->_live) {
        component->_live = false;
        component->OnDisable();
    }
    component->StopAllRoutines();
    component->_destroying = true;
    if (component->_created) component->OnDestroy();
    component->StopAllRoutines();
    DestroyComponentNow(*component);
    (void)owner;
}

void Scene::DestroyComponentNow(Component& component) {
    GameObject& owner = component.GetGameObject();
    component.MarkDestroyed();
    if (component._sceneSlot < _components.size() && _components[component._sceneSlot] == &component) {
        _components[component._sceneSlot] = nullptr;
        ++_nullComponents;
    }
    auto it = std::find_if(owner._components.begin(), owner._components.end(),
                           [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
    if (it != owner._components.end()) {
        // Parked rather than freed, since the component may be destroying itself from one of its
        // own hooks.
        _deadComponents.push_back(std::move(*it));
        owner._components.erase(it);
    }
}

void Scene::ChangeScene() {
    // Copied because each destruction edits the root list. A root that a hook has already
    // destroyed is still readable here, as its memory is kept until after the loop.
    const std::vector<Transform*> roots = _roots;
    for (Transform* root : roots)
        if (!root->Owner()._keepAcrossScenes) DestroyImmediate(&root->Owner());
    _deadObjects.clear();
    _deadComponents.clear();
}

void Scene::Clear() {
    while (!_roots.empty()) DestroyImmediate(&_roots.back()->Owner());
    _destroyQueue.clear();
    _pendingStart.clear();
    _components.clear();
    _nullComponents = 0;
    _deadComponents.clear();
    _deadObjects.clear();
}

void Scene::StartPending() {
    if (_pendingStart.empty()) return;
    // Swapped with a kept buffer: components that wait (inactive) go back to _pendingStart, and
    // OnStart hooks may add new ones; neither allocates once both buffers have grown.
    _startingNow.swap(_pendingStart);
    for (Component* c : _startingNow) {
        if (!c->IsAlive() || c->_destroying || c->_started) continue;
        if (c->IsActiveAndEnabled()) {
            // Set before the hook, so a component starts only once.
            c->_started = true;
            c->OnStart();
        } else {
            _pendingStart.push_back(c);  // starts once it is first active and enabled
        }
    }
    _startingNow.clear();
}

void Scene::UpdateAll() {
    // Components created during the walk are appended and stepped from the next frame on.
    const size_t count = _components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        if (c && c->_started && c->IsActiveAndEnabled()) c->OnUpdate();
    }
}

// In a frame this runs before StartPending, so a component gets its first fixed update in a later
// frame than its OnStart.
void Scene::FixedUpdateAll() {
    const size_t count = _components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        if (c && c->_started && c->IsActiveAndEnabled()) c->OnFixedUpdate();
    }
}

void Scene::EndOfFrame(double gameTime) {
    // Destroys due now; OnDestroy hooks may queue more, which are looked at in this pass too.
    for (size_t i = 0; i < _destroyQueue.size();) {
        if (_destroyQueue[i].Due <= gameTime + 1e-9) {
            // Taken out before the hooks run, because they may append to the queue and move its
            // storage. The index stays put, as the next entry has shifted into it.
            PendingDestroy entry = std::move(_destroyQueue[i]);
            _destroyQueue.erase(_destroyQueue.begin() + static_cast<std::ptrdiff_t>(i));
            if (GameObject* object = entry.Object.Get()) DestroyImmediate(object);
            if (Component* component = entry.Comp.Get()) DestroyImmediate(component);
        } else {
            ++i;
        }
    }
    // Compacts only when more than 32 slots and over a quarter are null: 40 of 150 qualifies, 40
    // of 200 does not. Creation order survives, but each stored slot must be renumbered or later
    // removals would miss their entry.
    if (_nullComponents > 32 && _nullComponents * 4 > _components.size()) {
        std::erase(_components, nullptr);
        for (size_t i = 0; i < _components.size(); ++i) _components[i]->_sceneSlot = i;
        _nullComponents = 0;
    }
    // Must come before the dead components are freed, because it asks each pending one whether it
    // is alive.
    if (!_deadComponents.empty()) std::erase_if(_pendingStart, [](Component* c) { return !c->IsAlive(); });
    _deadComponents.clear();
    _deadObjects.clear();
}

}  // namespace Engine
