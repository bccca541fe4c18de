#include "sdk/navigation/ContentManagerBase.h"

#include "engine/assets/FieldBinder.h"
#include "engine/assets/TemplateContext.h"
#include "engine/core/GameObject.h"
#include "sdk/navigation/NavigationLog.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltNavigation {

using Models::ContentBase;
using Models::ContentParams;

namespace {
constexpr const char* DefaultVariation = "Default";

// Process-wide on purpose: this only tells a delayed step whether the manager it was made for
// still lives. Ids are never reused in the process, so a step can reach no other manager, of its
// runtime or another's, and a manager leaves the table when it goes, so nothing of a runtime that
// went stays behind. A manager is made before it knows its runtime, so a per-runtime table
// could not be told where to put it.
std::unordered_map<uint64_t, ContentManagerBase*>& LiveManagers() {
    static std::unordered_map<uint64_t, ContentManagerBase*> managers;
    return managers;
}
uint64_t g_nextLiveId = 0;
}  // namespace

ContentManagerBase::ContentManagerBase() : _liveId(++g_nextLiveId) {
    Variations.Add(DefaultVariation, ContentDefinitionDictionary{});
    LiveManagers().emplace(_liveId, this);
}

ContentManagerBase::~ContentManagerBase() { LiveManagers().erase(_liveId); }

ContentManagerBase* ContentManagerBase::FindLive(uint64_t id) {
    const auto found = LiveManagers().find(id);
    return found != LiveManagers().end() ? found->second : nullptr;
}

ContentManagerBase::ContentDefinitionDictionary& ContentManagerBase::Definitions() {
    const std::string selected = DefaultVariation;
    if (!Variations.ContainsKey(selected))
        Log.Error("Variation " + selected + " definitions does not exist. Fallback to Default.");
    return Variations.Get(DefaultVariation);
}

void ContentManagerBase::AddDefinition(const std::string& contentType, ContentBase* content,
                                       const std::string& variation) {
    if (!Variations.ContainsKey(variation)) {
        Log.Warning("Variation " + variation + " does not exist. Adding new.");
        Variations.Add(variation, ContentDefinitionDictionary{});
    }
    ContentDefinitionDictionary& definitions = Variations.Get(variation);
    if (!definitions.ContainsKey(contentType))
        definitions.Add(contentType, Engine::Ref<ContentBase>(content));
    else
        Log.Error(contentType + " alreadys EXISTS in definitions!");
}

void ContentManagerBase::OnStart() {
    for (const auto& [contentType, view] : Definitions()) {
        ContentBase* live = view.Get();
        if (!live) continue;
        // Layouts may use one view class for several screens (plain panels); GetDefinition then
        // finds one of them.
        _typeDictionary.try_emplace(std::type_index(typeid(*live)), contentType);
    }
}

void ContentManagerBase::OnDestroy() {
    // Views outlive a manager that goes first: none may call it afterwards.
    for (auto& [variation, definitions] : Variations)
        for (auto& [contentType, view] : definitions)
            if (ContentBase* live = view.Get()) {
                while (live->Opened.Unsubscribe(this, &ContentManagerBase::ContentOpened)) {}
                while (live->Closed.Unsubscribe(this, &ContentManagerBase::ContentClosed)) {}
            }
    while (Closed.Unsubscribe(this, &ContentManagerBase::OnPreviousContentClosed)) {}
    _doAfterCloseAction = nullptr;
    // Gone for the delayed steps from now on: its memory lives until the end of the frame.
    LiveManagers().erase(_liveId);
}

ContentBase* ContentManagerBase::Initialize(std::shared_ptr<ContentParams> p) {
    if (!p) {
        Log.Error("Content Params could NOT be found!");
        return nullptr;
    }
    ContentDefinitionDictionary& definitions = Definitions();
    // A view destroyed with its scene counts as not registered.
    ContentBase* view = definitions.ContainsKey(p->ContentType) ? definitions.Get(p->ContentType).Get() : nullptr;
    if (!view) {
        Log.Error("Content Definition could NOT be found!");
        return nullptr;
    }
    // `p` keeps the parameters (and the raised content type) alive through the raises.
    const std::string& contentType = p->ContentType;
    Opening.Raise(contentType);
    _activeParams = p;
    _activeView = view;
    ActiveViewChanged.Raise(contentType);
    ListenTo(*view);
    return view;
}

void ContentManagerBase::ListenTo(ContentBase& view) {
    // Once per view: a panel that never reports opened (the game's do not) is opened again and
    // again, and must not gather a handler per open (each would raise Opened once more).
    StopListeningOpened(view);
    StopListeningClosed(view);
    view.Opened.Subscribe(this, &ContentManagerBase::ContentOpened).Release();
    view.Closed.Subscribe(this, &ContentManagerBase::ContentClosed).Release();
}

void ContentManagerBase::StopListeningOpened(ContentBase& view) {
    view.Opened.Unsubscribe(this, &ContentManagerBase::ContentOpened);
}

void ContentManagerBase::StopListeningClosed(ContentBase& view) {
    view.Closed.Unsubscribe(this, &ContentManagerBase::ContentClosed);
}

void ContentManagerBase::ContentOpened() {
    ContentBase* view = _activeView.Get();
    if (!view) {
        Log.Error("ActiveView is NULL!");
        return;
    }
    StopListeningOpened(*view);
    const std::shared_ptr<ContentParams> params = _activeParams;  // held through the raise
    Opened.Raise(params->ContentType);
    InfoLine(Log, [&] { return "Content Opened: " + params->ContentType; });
}

void ContentManagerBase::ContentClosed(bool /*isSuccess*/) {
    ContentBase* view = _activeView.Get();
    if (!view) {
        Log.Error("ActiveView is NULL!");
        return;
    }
    const std::shared_ptr<ContentParams> params = std::move(_activeParams);  // held through the raise
    StopListeningClosed(*view);
    _activeParams.reset();
    _activeView.Reset();
    Closed.Raise(params->ContentType);
}

void ContentManagerBase::Close() {
    if (Closing.HasHandlers())
        if (ContentBase* view = _activeView.Get()) Closing.Raise(view->ContentType);
}

void ContentManagerBase::CloseAndDo(std::function<void()> onClosed) {
    if (!_activeView) {
        if (onClosed) onClosed();
        return;
    }
    if (onClosed) _doAfterCloseAction = std::move(onClosed);
    Closed.Subscribe(this, &ContentManagerBase::OnPreviousContentClosed).Release();
    Close();
}

void ContentManagerBase::OnPreviousContentClosed(const std::string& /*closedContentType*/) {
    Closed.Unsubscribe(this, &ContentManagerBase::OnPreviousContentClosed);
    // Runs on the shared worker, which outlives scenes: a manager gone by then is skipped.
    CobaltCoroutine::CoroutineController::DoAfterFixedStep([id = _liveId] {
        if (ContentManagerBase* manager = FindLive(id)) manager->RunAfterCloseAction();
    });
}

void ContentManagerBase::RunAfterCloseAction() {
    if (!_doAfterCloseAction) return;
    // Taken out first: the action may close again and store a new one.
    std::function<void()> action = std::move(_doAfterCloseAction);
    _doAfterCloseAction = nullptr;
    action();
}

bool ContentManagerBase::CompareActiveContentType(const std::string& contentType) const {
    const ContentBase* view = _activeView.Get();
    return view && view->ContentType == contentType;
}

void ContentManagerBase::ThrowWrongKind(const ContentBase& view, const char* expected) {
    throw std::logic_error("The view registered for " + view.ContentType + " on " + view.GetGameObject().Name() +
                           " is not a " + expected + ": register it with the manager of its kind.");
}

void ContentManagerBase::ReadDefinitions(ContentManagerBase& manager, const nlohmann::json& value,
                                         const Engine::FieldInput& in) {
    const char* expected = "an object from each content type to the path of its view's object";
    if (!value.is_object()) {
        in.Expected(expected);
        return;
    }
    for (const auto& [contentType, path] : value.items())
        if (!path.is_string()) {
            in.Expected(expected);
            return;
        }
    Engine::TemplateContext* context = in.Template();
    Engine::GameObject* self = in.Self();
    if (!context || !self) {
        in.Problem("refers to views by path, which only an object template can resolve");
        return;
    }
    // Resolved once the whole template exists, like any reference between its objects.
    context->Defer([&manager, value, at = in.At(), self] {
        for (const auto& [contentType, path] : value.items()) {
            const std::string field = "definitions." + contentType;
            const std::string where = path.get<std::string>();
            Engine::GameObject* object = Engine::Binding::FindReferenced(at, field, where, *self);
            if (!object) continue;
            ContentBase* view = object->GetComponent<ContentBase>();
            if (!view) {
                Engine::Binding::ReportMissingComponent(at, field, where, typeid(ContentBase));
                continue;
            }
            manager.AddDefinition(contentType, view);
        }
    });
}

}  // namespace CobaltNavigation
